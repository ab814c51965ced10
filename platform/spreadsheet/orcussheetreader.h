#pragma once

#include "platform/spreadsheet/readlimits.h"

#include <QByteArray>
#include <QString>

class SheetData;

// Reads the first sheet of an .xlsx or .ods workbook through liborcus.
class OrcusSheetReader
{
public:
    enum class Format
    {
        Xlsx,
        Ods
    };
    // False with a message in Russian (without the file name) when the workbook is unusable.
    static bool read(const QByteArray& bytes, Format format, const ReadLimits& limits,
                     SheetData* sheet, QString* error);
};
