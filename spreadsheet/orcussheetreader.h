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
    // Who reads the shared-string parts: by default those of the plain form are read ahead
    // of liborcus (SharedStringParts); the tests compare that with liborcus alone.
    enum class SharedStrings
    {
        ReadAhead,
        ParserOnly
    };
    // False with a message in Russian (without the file name) when the workbook is unusable.
    static bool read(const QByteArray& bytes, const ReadLimits& limits, SheetData* sheet,
                     QString* error, SharedStrings sharedStrings = SharedStrings::ReadAhead);
};
