#pragma once

#include "spreadsheet/readlimits.h"

#include <QByteArray>
#include <QString>

class SheetData;

// Reads the active sheet of an .xlsx workbook through liborcus: the one the workbook view
// marks, else the first.
class OrcusSheetReader
{
public:
    // False with a message in Russian (without the file name) when the workbook is unusable.
    static bool read(const QByteArray& bytes, const ReadLimits& limits, SheetData* sheet,
                     QString* error);
};
