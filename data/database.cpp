/*
 * Decides where the program's tables live. open() reads the ini settings and either keeps the
 * table files of the db folder or reaches a PostgreSQL server, then checks and updates its schema,
 * falling back to the table files whenever any step reports a problem. openTable() then hands out
 * a SQLite file store or a server store by engine. connection() always uses the SQLite driver, and
 * the file helpers always look in the folder, whatever the engine.
 */
#include "data/database.h"

#include "data/pgsession.h"
#include "data/pgtablestore.h"
#include "data/schema.h"
#include "data/serverschema.h"
#include "data/sqlitetablestore.h"

#include "data/dataerror.h"

#include <QDir>

namespace {

const QString kDriver = QStringLiteral("QSQLITE");

} // namespace

QString Database::driverName()
{
    return kDriver;
}

bool Database::isAvailable()
{
    return QSqlDatabase::isDriverAvailable(kDriver);
}

Database Database::reach(const DatabaseSettings& settings, const QString& dbFolder,
                         QString* problem)
{
    // The table-files database is built first, so a session that fails to open returns it
    // unchanged; only an opened session switches the engine.
    Database database(dbFolder);
    auto session = PgSession::open(settings, problem);
    if (!session)
        return database;
    database.m_engine = Engine::PostgreSql;
    database.m_settings = settings;
    database.m_session = std::move(session);
    return database;
}

Database Database::open(const QString& iniFile, const QString& dbFolder, QString* problem)
{
    const DatabaseSettings settings = DatabaseSettings::read(iniFile, problem);
    // problem must point at a string. read() clears it, so text here means the settings were wrong
    // or named no server.
    if (!problem->isEmpty() || settings.engine == DatabaseSettings::Engine::TableFiles)
        return Database(dbFolder);
    Database server = reach(settings, dbFolder, problem);
    if (!problem->isEmpty())
        return Database(dbFolder);
    // Missing tables are reported, not created, and the schema update runs only once every table
    // is present; a DataError from either step becomes the problem text.
    try {
        const QStringList missing = ServerSchema::missingTables(*server.m_session);
        if (!missing.isEmpty()) {
            *problem = QStringLiteral("В базе данных (%1) нет таблиц программы (%2). Создайте их "
                                      "командой «Vozaziz --server-init».")
                           .arg(server.m_session->where(), missing.join(QStringLiteral(", ")));
            return Database(dbFolder);
        }
        ServerSchema::update(*server.m_session);
    } catch (const DataError& e) {
        *problem = e.message();
        return Database(dbFolder);
    }
    return server;
}

std::shared_ptr<TableStore> Database::openTable(const QString& fileName,
                                                const QString& tableName) const
{
    if (m_engine == Engine::TableFiles)
        return std::make_shared<SqliteTableStore>(m_folder, fileName, tableName);
    // On the server a table is found by its definition's name, compared without case, so "clients"
    // finds "Clients".
    for (const TableDef* def : Schema::tableFiles()) {
        if (def->name.compare(tableName, Qt::CaseInsensitive) == 0)
            return std::make_shared<PgTableStore>(m_session, *def, m_settings.seat);
    }
    throw DataError(QStringLiteral("Таблица не найдена: ") + tableName);
}

QString Database::findFile(const QString& fileName) const
{
    return SqliteTableStore::findFile(m_folder, fileName);
}

QString Database::filePath(const QString& fileName) const
{
    return QDir(m_folder).filePath(fileName);
}

std::unique_ptr<DbConnection> Database::connection(const QString& path, DbConnection::Mode mode,
                                                   const QString& purpose) const
{
    return std::unique_ptr<DbConnection>(new DbConnection(kDriver, path, mode, purpose));
}
