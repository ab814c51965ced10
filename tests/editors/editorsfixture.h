#pragma once

#include "data/cursor.h"
#include "data/schema.h"
#include "data/sqlitetablestore.h"
#include "data/tdm.h"
#include "editors/addressbookcommands.h"
#include "tests/support/modaldriver.h"
#include "tests/support/scriptedprompter.h"
#include "tests/support/testinstall.h"
#include "tests/support/testrecipients.h"

#include <QAbstractButton>
#include <QWidget>
#include <QtTest>

#include <memory>

// One fresh install with the data module, a stand-in main window and the address book
// commands over it, as the program sets them up.
struct EditorsFixture
{
    EditorsFixture()
    {
        dm.DataModuleCreate(install.baseFolder());
        commands = std::make_unique<AddressBookCommands>(&dm, &window);
    }

    Cursor* klient() const { return dm.Klient(); }
    Cursor* myData() const { return dm.MyData(); }
    Cursor* kateg() const { return dm.Kateg(); }

    // Rows as stored in a table file, read through a cursor of its own.
    QList<QVariantMap> stored(const TableDef& table, const QStringList& fields) const
    {
        Cursor reader(table);
        reader.setStore(std::make_shared<SqliteTableStore>(install.databaseFolder(), table.fileName,
                                                           table.name));
        reader.open();
        QList<QVariantMap> rows;
        for (reader.first(); !reader.eof(); reader.next()) {
            QVariantMap row;
            for (const QString& field : fields)
                row.insert(field, reader.value(field));
            rows << row;
        }
        return rows;
    }

    int addRecipient(const QString& name, const QString& group = {})
    {
        return addTestRecipient(*klient(), name,
                                group.isEmpty() ? QVariantMap() : QVariantMap{{"Kateg", group}});
    }

    void addSender(const QString& name, const QString& index, const QString& adres,
                   bool isDefault = false)
    {
        myData()->insert();
        myData()->setValue(QStringLiteral("Name"), name);
        myData()->setValue(QStringLiteral("IndexPost"), index);
        myData()->setValue(QStringLiteral("Adres"), adres);
        if (isDefault)
            myData()->setValue(QStringLiteral("Met"), true);
        myData()->post();
    }

    // Types text key by key, as a user would (also letters the test keyboard has no key for).
    static void type(QWidget* widget, const QString& text)
    {
        QVERIFY(widget);
        for (const QChar ch : text)
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }

    static void click(QDialog* dialog, const char* button)
    {
        auto* b = dialog->findChild<QAbstractButton*>(QLatin1String(button));
        QVERIFY2(b, button);
        b->click();
    }

    TestInstall install;
    ScriptedPrompter prompter;
    TDM dm;
    QWidget window;
    std::unique_ptr<AddressBookCommands> commands;
    ModalDriver driver;
};
