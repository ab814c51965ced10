#pragma once

#include <QString>
#include <QStringList>

class Database;

// Puts the checked files of the information archive from the staging folder in place. Table
// files are first opened with their schema in the staging folder, so that a damaged or
// foreign table never replaces a working one. On the table files, the move into the db
// folder replaces all files or, when one of them cannot be moved, puts the old ones back. On
// a server, the tables' rows replace the server's shared tables in one transaction before
// the other files move in; a failed write leaves the server's tables and the folder as they
// were.
class FeedInstaller
{
public:
    // True when every table file among `files` opens as the program's table of that name.
    static bool checkTables(const QString& stagingFolder, const QStringList& files, QString* error);
    // The tables id and info must be closed while this runs. Files go into databaseFolder,
    // and so do the tables unless `database` is a server.
    static bool install(const QString& stagingFolder, const QStringList& files,
                        const Database& database, const QString& databaseFolder, QString* error);
    static bool moveIn(const QString& stagingFolder, const QStringList& files,
                       const QString& databaseFolder, QString* error);
};
