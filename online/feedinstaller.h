#pragma once

#include <QString>
#include <QStringList>

// Moves the checked files of the information archive from the staging folder into the db
// folder. Table files are first opened with their schema in the staging folder, so that a
// damaged or foreign table never replaces a working one. The move replaces all files or,
// when one of them cannot be moved, puts the old ones back.
class FeedInstaller
{
public:
    // True when every table file among `files` opens as the program's table of that name.
    static bool checkTables(const QString& stagingFolder, const QStringList& files, QString* error);
    // The tables id and info must be closed while this runs.
    static bool moveIn(const QString& stagingFolder, const QStringList& files,
                       const QString& databaseFolder, QString* error);
};
