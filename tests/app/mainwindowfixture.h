#pragma once

#include "app/programwindows.h"
#include "app/tformvozaziz.h"
#include "data/cursor.h"
#include "data/tdm.h"
#include "tests/support/scriptedprompter.h"
#include "tests/support/testinstall.h"
#include "tests/support/testrecipients.h"

#include <QDir>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

// The real program windows over a fresh install folder, with message boxes scripted.
class MainWindowFixture
{
public:
    struct Recipient
    {
        QString name;
        QString index;
        QString adres;
        QString kateg;
        QString prm;
    };

    // `beforeStart` may change the installation before the program starts on it.
    explicit MainWindowFixture(const std::function<void(const TestInstall&)>& beforeStart = {})
        : m_previous(QDir::currentPath())
    {
        m_install.addCompleteSender();
        if (beforeStart)
            beforeStart(m_install);
        QDir::setCurrent(m_install.baseFolder());
        m_windows = std::make_unique<ProgramWindows>();
        // The information feed is tested against a private server (tests/online); here its
        // timer must never reach out to the vendor's.
        m_windows->FormVozaziz()->Timer1()->stop();
    }
    ~MainWindowFixture()
    {
        m_windows.reset();
        QDir::setCurrent(m_previous);
    }

    bool isValid() const { return m_install.isValid(); }
    TFormVozaziz* window() const { return m_windows->FormVozaziz(); }
    TDM* dm() const { return m_windows->DM(); }
    Cursor* klient() const { return m_windows->DM()->Klient(); }
    ProgramWindows& windows() const { return *m_windows; }
    ScriptedPrompter& prompter() { return m_prompter; }

    void add(const Recipient& r, const QString& trueMark = {})
    {
        QVariantMap fields{
            {"IndexPost", r.index}, {"Adres", r.adres}, {"Kateg", r.kateg}, {"Prm", r.prm}};
        if (!trueMark.isEmpty())
            fields.insert(trueMark, QStringLiteral("True"));
        addTestRecipient(*klient(), r.name, fields);
    }

    // A field of every row in view, in the list's order.
    QStringList column(const QString& field = QStringLiteral("Name")) const
    {
        QStringList values;
        const int f = klient()->fieldIndex(field);
        for (int i = 0; i < klient()->recordCount(); ++i)
            values << klient()->valueAt(i, f).toString();
        return values;
    }

    // A recipient's stored marks, read from the table file by a data module of its own:
    // MetPrint, MetZakaz, MetOpis, MetUvedomlenie.
    QStringList storedMarks(const QString& name) const
    {
        TDM fresh;
        fresh.DataModuleCreate(m_install.baseFolder());
        Cursor* k = fresh.Klient();
        if (!k->locate(QStringLiteral("Name"), name))
            return {};
        QStringList marks;
        for (const char* m : {"MetPrint", "MetZakaz", "MetOpis", "MetUvedomlenie"})
            marks << k->text(QLatin1String(m));
        return marks;
    }

private:
    TestInstall m_install;
    QString m_previous;
    ScriptedPrompter m_prompter;
    std::unique_ptr<ProgramWindows> m_windows;
};
