/*
 * Builds a temporary "system" base folder whose "db" folder holds empty tables made by TableMaker,
 * and a TDM data module created on that folder or, when a server Database is given, on that
 * database. The helpers add recipients and senders through the module's Klient and MyData cursors.
 */
#pragma once

#include "data/cursor.h"
#include "data/database.h"
#include "data/tdm.h"
#include "tests/support/testrecipients.h"
#include "tools/tablemaker.h"

#include <QDir>
#include <QTemporaryDir>

#include <memory>
#include <optional>

// A fresh base folder with empty table files, filled through the data module; or, given a
// server's database, the data module on that database and the folder for the seat's files.
class EnvelopeFixture
{
public:
    explicit EnvelopeFixture(std::optional<Database> server = std::nullopt)
        : m_server(std::move(server))
    {
        // Valid only if the temporary folder, the db folder and all tables are made; if not, no
        // data module is created and error() holds what TableMaker reported.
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
        // The old module is destroyed before the new one is created, so both are never open at
        // once.
        m_tdm.reset();
        m_tdm = std::make_unique<TDM>();
        if (m_server)
            m_tdm->DataModuleCreate(*m_server);
        else
            m_tdm->DataModuleCreate(baseFolder());
    }
    void close() { m_tdm.reset(); }

    // Marks are passed as the strings "True" and "False", as the Klient table stores them.
    void addRecipient(const QString& name, const QString& index, const QString& adres,
                      const QString& metPrint, const QString& metZakaz = QStringLiteral("False"),
                      const QString& metOpis = QStringLiteral("False"))
    {
        addTestRecipient(*m_tdm->Klient(), name,
                         {{"IndexPost", index},
                          {"Adres", adres},
                          {"MetPrint", metPrint},
                          {"MetZakaz", metZakaz},
                          {"MetOpis", metOpis}});
    }

    // Every sender gets the same index and address; only name, the Met default flag and logofile
    // differ.
    void addSender(const QString& name, bool met, const QString& logofile = QString())
    {
        Cursor& myData = *m_tdm->MyData();
        myData.insert();
        myData.setValue(QStringLiteral("Name"), name);
        myData.setValue(QStringLiteral("IndexPost"), QStringLiteral("190000"));
        myData.setValue(QStringLiteral("Adres"), QStringLiteral("Санкт-Петербург, Невский, 1"));
        myData.setValue(QStringLiteral("Met"), met);
        myData.setValue(QStringLiteral("logofile"), logofile);
        myData.post();
    }

private:
    std::optional<Database> m_server;
    QTemporaryDir m_dir;
    bool m_valid = false;
    QString m_error;
    std::unique_ptr<TDM> m_tdm;
};
