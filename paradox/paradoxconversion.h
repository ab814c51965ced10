#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class Database;

// What a conversion did: rows kept per table, the rows it could not keep with the reason,
// and the folder (inside the data folder) where the files it replaced were put.
struct ParadoxConversionReport
{
    struct Table
    {
        QString fileName;
        int rows = 0;
    };
    QList<Table> tables;
    QStringList skippedRows; // "Klient.DB, запись 7: ключ 5 повторяется"
    QString keptFolder;
};

// Converts the old program's Paradox tables into ours, all or nothing. Every table is read
// (in the reader program) and checked first; a damaged one stops the conversion before
// anything is written. The new data folder is then built beside the old one, with the
// converted tables, everything else the old folder held, and, in paradox-<date>, the files
// the converted tables replace; and it takes the old folder's place in one step.
class ParadoxConversion
{
public:
    // Our table files in `folder` that are Paradox tables (recognised by their header).
    static QStringList paradoxTables(const QString& folder);

    // sourceFolder may be the data folder itself (its Paradox files are then the ones kept
    // aside) or an old installation's folder (left untouched; the data folder's own tables
    // of the same names are kept aside). False with the reason in Russian, naming the file
    // and its fault; the data folder is then unchanged.
    static bool convert(const QString& sourceFolder, const QString& dataFolder,
                        ParadoxConversionReport* report, QString* error);

    // Into the empty tables of a server, in one transaction: every row arrives or none does
    // (a database that already holds rows is refused). The source is only read; the
    // recipients' print marks become the marks of the settings' seat. No folder is kept, so
    // keptFolder stays empty.
    static bool convertToServer(const QString& sourceFolder, const Database& server,
                                ParadoxConversionReport* report, QString* error);

    // Called at each step ("read", "built", "exchanged"): the tests stop the process there.
    static void setStepHook(const std::function<void(const char*)>& hook);
};
