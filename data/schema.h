#pragma once

#include "data/fielddef.h"

// The one definition of every table of the db folder. The table tool builds the files
// from it; the program only reads it to know field kinds and sizes.
namespace Schema {
const TableDef& klient();
const TableDef& myData();
const TableDef& kateg();
const TableDef& printDay();
const TableDef& id();
const TableDef& info();
const TableDef& user();
const TableDef& userName(); // second cursor on user.db, fields 1 to 11 only

// Every table file, in the order the data module opens them (User_Name excluded).
const QList<const TableDef*>& tableFiles();
} // namespace Schema
