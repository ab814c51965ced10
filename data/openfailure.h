#pragma once

#include <QString>

// Which table file could not be opened at start, and why, for the one message the user
// gets about it at the main window's first showing.
struct OpenFailure
{
    enum class Reason
    {
        NoFolder, // the db folder itself is missing
        Missing,  // the folder is there, the file is not
        ReadOnly, // the file or its folder cannot be written
        Full,     // the disk has no room left for the table's journal
        Damaged,  // the file is there but is no table of the program (or a broken one)
        Server    // the server named in marvento.ini could not be used, or its table not read
    };

    QString table;    // e.g. "Klient"
    QString fileName; // e.g. "Klient.DB"
    QString folder;   // the db folder
    Reason reason = Reason::Damaged;
    QString detail; // the data layer's own message

    // Looks at the folder and file to tell why opening failed.
    static OpenFailure classify(const QString& table, const QString& fileName,
                                const QString& folder, const QString& detail);
    // The server's table could not be read; detail says why.
    static OpenFailure onServer(const QString& table, const QString& detail);
    // The database marvento.ini names cannot be used; no table is opened.
    static OpenFailure unusableDatabase(const QString& problem);
    // In Russian: the file, the reason, and that the tables after it stay closed too.
    QString message() const;
    // The same on one line, for the batch modes' error output.
    QString line() const;
};
