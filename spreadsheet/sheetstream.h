#pragma once

#include "spreadsheet/readlimits.h"

#include <QByteArray>
#include <QString>

class SheetData;

// The outcome of reading a workbook, as the reader program hands it back through a pipe: a
// sheet, or the reason it was refused. Every number and text is length-prefixed; decoding
// trusts nothing of what it is given, since the program that wrote it may have been
// subverted by the file it read.
class SheetStream
{
public:
    static QByteArray encode(const SheetData& sheet);
    static QByteArray encodeRefusal(const QString& reason);

    enum class Outcome
    {
        Read,    // *sheet holds the cells
        Refused, // *text holds the reader's reason
        Garbled  // the bytes are not a well-formed outcome
    };
    static Outcome decode(const QByteArray& bytes, const ReadLimits& limits, SheetData* sheet,
                          QString* text);
};
