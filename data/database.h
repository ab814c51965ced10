#pragma once

#include "data/databasesettings.h"
#include "data/dbconnection.h"

#include <QString>

#include <memory>

class PgSession;
class TableStore;

// Where the program's tables live and which engine keeps them: the one place the rest of the
// program asks for a table, a query connection or the file of the identifier store. The
// engine so far keeps each table in a file of its own in the db folder.
class Database
{
public:
    enum class Engine
    {
        TableFiles,
        PostgreSql
    };

    explicit Database(const QString& folder = {}) : m_folder(folder) {}
    // The database the installation's marvento.ini names: the table files of dbFolder when
    // its [database] section names no engine, otherwise the server, reached, logged in and
    // checked for the program's tables. On failure, *problem says in Russian what failed and
    // the table files are given, untouched.
    static Database open(const QString& iniFile, const QString& dbFolder, QString* problem);
    // The server the settings name, reached and logged in, without looking at its tables
    // (for making them). On failure *problem is set.
    static Database reach(const DatabaseSettings& settings, const QString& dbFolder,
                          QString* problem);
    const DatabaseSettings& settings() const { return m_settings; }
    // The server session; null for the table files.
    std::shared_ptr<PgSession> session() const { return m_session; }

    Engine engine() const { return m_engine; }
    QString folder() const { return m_folder; }
    // False when the engine's driver is missing from this build of Qt.
    static bool isAvailable();
    static QString driverName();

    // A store for one table, kept in fileName; opened by its cursor.
    std::shared_ptr<TableStore> openTable(const QString& fileName, const QString& tableName) const;
    // Where a file of the folder is, whatever the case of its name; empty when there is none.
    QString findFile(const QString& fileName) const;
    // Where a file of the folder is (or would be made), as named.
    QString filePath(const QString& fileName) const;

    // A connection of its own on a file of the folder, not yet opened; `purpose` names it.
    std::unique_ptr<DbConnection> connection(const QString& path, DbConnection::Mode mode,
                                             const QString& purpose) const;

private:
    Engine m_engine = Engine::TableFiles;
    QString m_folder;
    DatabaseSettings m_settings;
    std::shared_ptr<PgSession> m_session;
};
