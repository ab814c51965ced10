#pragma once

#include "data/database.h"
#include "data/databasesettings.h"
#include "data/dataerror.h"
#include "data/pgsession.h"
#include "data/serverschema.h"
#include "tests/support/privatepgserver.h"

#include <QDir>
#include <QFile>
#include <QString>

// Puts installations on a database of the private server: the [database] section of their
// marvento.ini, and a database holding the program's tables.
namespace ServerInstall {

inline QString section(const PrivatePgServer& server, const QString& name, const QString& seat)
{
    return QStringLiteral("[database]\nengine=postgresql\nhost=%1\nport=%2\nname=%3\nuser=%4\n")
               .arg(server.socketFolder())
               .arg(server.port())
               .arg(name, server.user()) +
           (seat.isEmpty() ? QString() : QStringLiteral("seat=%1\n").arg(seat));
}

// Writes marvento.ini of baseFolder with that text; false when it cannot be written.
inline bool writeIni(const QString& baseFolder, const QString& text)
{
    QFile file(QDir(baseFolder).filePath(QStringLiteral("marvento.ini")));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(text.toUtf8()) == text.toUtf8().size();
}

inline DatabaseSettings settings(const PrivatePgServer& server, const QString& name,
                                 const QString& seat)
{
    DatabaseSettings settings;
    settings.engine = DatabaseSettings::Engine::PostgreSql;
    settings.host = server.socketFolder();
    settings.port = server.port();
    settings.name = name;
    settings.user = server.user();
    settings.seat = seat;
    return settings;
}

// Makes database `name` with the program's tables; false with *error on failure.
inline bool createDatabase(const PrivatePgServer& server, const QString& name, QString* error)
{
    if (!server.createDatabase(name, error))
        return false;
    const Database database = Database::reach(settings(server, name, {}), {}, error);
    if (!error->isEmpty())
        return false;
    try {
        ServerSchema::create(*database.session());
    } catch (const DataError& e) {
        *error = e.message();
        return false;
    }
    return true;
}

// A private server with one database of the program's tables, reached as a seat.
struct Office
{
    explicit Office(const QString& name = QStringLiteral("office"),
                    const QString& seat = QStringLiteral("a"))
        : name(name)
    {
        if (!server.isRunning())
            error = server.error();
        else if (createDatabase(server, name, &error))
            database = Database::reach(settings(server, name, seat), {}, &error);
        ready = error.isEmpty();
    }
    // The same database as another seat, in a session of its own; throws DataError.
    Database seat(const QString& seat) const
    {
        QString problem;
        Database other = Database::reach(settings(server, name, seat), {}, &problem);
        if (!problem.isEmpty())
            throw DataError(problem);
        return other;
    }

    PrivatePgServer server;
    QString name;
    Database database;
    QString error;
    bool ready = false;
};

} // namespace ServerInstall
