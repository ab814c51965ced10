#pragma once

#include "spreadsheet/readlimits.h"

#include <QString>

class SheetData;

// Reads the active sheet of a legacy Excel workbook (.xls, BIFF) through FreeXL, with the
// stored results of its formulas.
class XlsSheetReader
{
public:
    // False with a message in Russian (without the file name) when the workbook is unusable.
    static bool read(const QString& fileName, const ReadLimits& limits, SheetData* sheet,
                     QString* error);
};
