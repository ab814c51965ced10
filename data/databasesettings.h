#pragma once

#include <QString>

// The [database] section of marvento.ini: which engine keeps the tables and, for a server,
// how to reach it and which seat this program is. A password is never read from there:
// libpq's own ~/.pgpass, PGPASSWORD or PGSERVICE serve, as for every PostgreSQL client.
struct DatabaseSettings
{
    enum class Engine
    {
        TableFiles, // the section is absent or names no engine
        PostgreSql
    };

    Engine engine = Engine::TableFiles;
    QString host; // empty or a folder: the server's local socket
    int port = 5432;
    QString name;
    QString user;
    QString sslMode; // what libpq is given; empty for a local socket
    QString seat;    // whose print marks these are; the operating-system login by default

    bool isLocalSocket() const { return host.isEmpty() || host.startsWith(u'/'); }

    // Reads the section of the ini file. A wrong setting sets *problem (in Russian, naming
    // the key) and gives the table files, so that nothing is touched.
    static DatabaseSettings read(const QString& iniFile, QString* problem);
};
