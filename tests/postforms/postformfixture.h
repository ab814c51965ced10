/*
 * Builds a throwaway database for the post-form tests. A temporary directory gets a "system/db"
 * folder, TableMaker writes empty tables into it, and a TDM data module is opened over "system".
 * Tests insert senders and recipients through the module's cursors, then call close() so the
 * tables are released before another process reads them. isValid() is false when any setup step
 * failed, and in that case no module exists, so tdm() and the add methods must not be used.
 */
#pragma once

#include "data/cursor.h"
#include "data/tdm.h"
#include "tests/support/testrecipients.h"
#include "tools/tablemaker.h"

#include <QDir>
#include <QTemporaryDir>

#include <memory>

// A fresh base folder with empty table files, filled through the data module.
class PostFormFixture
{
public:
    PostFormFixture()
    {
        // The && chain stops at the first failure, so tables are only created once the folder
        // exists. m_error is filled only by TableMaker, so a failed temporary dir or mkpath leaves
        // error() empty.
        m_valid = m_dir.isValid() && QDir().mkpath(databaseFolder()) &&
                  TableMaker::createAll(databaseFolder(), &m_error);
        if (m_valid)
            reopen();
    }

    bool isValid() const { return m_valid; }
    QString error() const { return m_error; }
    QString baseFolder() const { return m_dir.filePath(QStringLiteral("system")); }
    QString databaseFolder() const { return baseFolder() + QStringLiteral("/db"); }
    TDM& tdm() { return *m_tdm; }

    void reopen()
    {
        // The old module is destroyed before the new one is built, so two modules never hold the
        // tables at the same time.
        m_tdm.reset();
        m_tdm = std::make_unique<TDM>();
        m_tdm->DataModuleCreate(baseFolder());
    }
    void close() { m_tdm.reset(); }

    // marks: the mark fields set to "True" (MetZakaz, MetOpis, MetUvedomlenie, MetPrint).
    void addRecipient(const QString& name, const QString& index, const QString& adres,
                      const QStringList& marks)
    {
        QVariantMap fields{{"IndexPost", index}, {"Adres", adres}};
        // All four marks are always written, so a mark not listed in marks is stored as "False".
        for (const char* mark : {"MetPrint", "MetZakaz", "MetOpis", "MetUvedomlenie"}) {
            const QString field = QString::fromLatin1(mark);
            fields.insert(field,
                          marks.contains(field) ? QStringLiteral("True") : QStringLiteral("False"));
        }
        addTestRecipient(*m_tdm->Klient(), name, fields);
    }

    void addSender(const QString& name, const QString& index, bool met)
    {
        Cursor& myData = *m_tdm->MyData();
        myData.insert();
        myData.setValue(QStringLiteral("Name"), name);
        myData.setValue(QStringLiteral("IndexPost"), index);
        myData.setValue(QStringLiteral("Adres"), QStringLiteral("Санкт-Петербург, Невский, 1"));
        myData.setValue(QStringLiteral("Met"), met);
        myData.post();
    }

private:
    QTemporaryDir m_dir;
    bool m_valid = false;
    QString m_error;
    std::unique_ptr<TDM> m_tdm;
};
