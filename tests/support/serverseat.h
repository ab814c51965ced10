#pragma once

#include "data/cursor.h"
#include "data/database.h"
#include "data/databasesettings.h"
#include "data/dataerror.h"
#include "data/serverschema.h"
#include "data/tablestore.h"
#include "tests/support/privatepgserver.h"
#include "tests/support/serverinstall.h"

#include <QObject>
#include <QTest>

#include <memory>

// The settings of a seat on a private server's database.
inline DatabaseSettings seatOn(const PrivatePgServer& server, const QString& name,
                               const QString& seat)
{
    return ServerInstall::settings(server, name, seat);
}

// A fresh database on the server with the program's tables; false with *error on failure.
inline bool makeOffice(const PrivatePgServer& server, const QString& name, QString* error)
{
    return ServerInstall::createDatabase(server, name, error);
}

// A cursor of one seat on a server table, with a connection of its own.
struct Seat
{
    Seat(const DatabaseSettings& settings, const TableDef& def) : cursor(def)
    {
        QString problem;
        database = Database::reach(settings, QString(), &problem);
        if (!problem.isEmpty())
            throw DataError(problem);
        cursor.setStore(database.openTable(def.fileName, def.name));
        // The key rule and the fresh marks, as the data module gives them.
        cursor.setAfterInsert([](Cursor& c) {
            c.setValue(QStringLiteral("Kod"), c.store()->maxOf(QStringLiteral("Kod")) + 1);
            if (c.fieldIndex(QStringLiteral("MetPrint")) < 0)
                return;
            for (const char* mark : {"MetZakaz", "MetPrint", "MetOpis", "MetUvedomlenie"})
                c.setValue(QLatin1String(mark), QStringLiteral("False"));
        });
        cursor.open();
    }
    Database database;
    Cursor cursor;
};

inline void addRecipient(Cursor& klient, const QString& name)
{
    klient.insert();
    klient.setValue(QStringLiteral("Name"), name);
    klient.post();
}

// A test case over a private server of its own: the server for the whole case, and for each
// test function a fresh database (m_name) holding the program's tables.
class ServerTestCase : public QObject
{
    Q_OBJECT

protected:
    std::unique_ptr<PrivatePgServer> m_server;
    QString m_name;

private Q_SLOTS:
    void initTestCase()
    {
        m_server = std::make_unique<PrivatePgServer>();
        QVERIFY2(m_server->isRunning(), qPrintable(m_server->error()));
    }
    void cleanupTestCase() { m_server.reset(); }
    void init()
    {
        m_name = QStringLiteral("office%1").arg(++m_count);
        QString error;
        QVERIFY2(makeOffice(*m_server, m_name, &error), qPrintable(error));
    }

private:
    int m_count = 0;
};
