#pragma once

#include <QString>

class Database;
struct TableDef;

// Makes the empty tables of a db folder from the schema, the way the program's table store
// expects them: one file per table, one table per file, with its named indexes.
class TableMaker
{
public:
    // Creates (or re-creates) every table file in dbFolder. On failure returns false and,
    // when error is given, sets a plain English message for the build log.
    static bool createAll(const QString& dbFolder, QString* error);

private:
    static bool createFile(const Database& database, const TableDef& def, QString* error);
    static bool removeOld(const QString& path, QString* error);
};
