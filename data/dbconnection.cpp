/*
 * Registers one named Qt SQL connection per object and tunes it for its mode. A read-only
 * connection is opened through the SQLite read-only option. A durable one gets WAL journaling,
 * full sync and a five-second busy wait once it is open.
 */
#include "data/dbconnection.h"

#include <QAtomicInt>
#include <QSqlError>
#include <QSqlQuery>

DbConnection::DbConnection(const QString& driver, const QString& path, Mode mode,
                           const QString& purpose)
    : m_path(path), m_mode(mode)
{
    static QAtomicInt counter;
    // The counter is atomic and shared by every purpose, so names never repeat within the process:
    // purpose "import" gives "import-0", and the next connection made gives "import-1".
    m_name = QStringLiteral("%1-%2").arg(purpose).arg(counter.fetchAndAddRelaxed(1));
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, m_name);
    db.setDatabaseName(path);
    if (mode == Mode::ReadOnly)
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
}

DbConnection::~DbConnection()
{
    {
        // The handle is scoped so that it is gone before removeDatabase, which Qt warns about
        // while any copy of the connection still exists.
        QSqlDatabase db = database();
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
}

bool DbConnection::open()
{
    QSqlDatabase db = database();
    if (!db.open()) {
        m_error = db.lastError().text();
        return false;
    }
    if (m_mode == Mode::Durable) {
        QSqlQuery pragma(db);
        pragma.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        pragma.exec(QStringLiteral("PRAGMA synchronous=FULL"));
        pragma.exec(QStringLiteral("PRAGMA busy_timeout=5000"));
    }
    return true;
}
