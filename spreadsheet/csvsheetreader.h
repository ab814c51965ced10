#pragma once

#include "spreadsheet/readlimits.h"

#include <QByteArray>
#include <QChar>
#include <QString>

class SheetData;

// Reads a comma-separated file as a sheet. The encoding is found from the bytes (UTF-8 with
// or without a byte-order mark, UTF-16 with one, else Windows-1251), the delimiter from the
// first records (';', tab or ','), and quoting follows RFC 4180: a quoted field may hold
// delimiters, line breaks and doubled quotes.
class CsvSheetReader
{
public:
    enum class Encoding
    {
        Utf8,
        Utf16LE,
        Utf16BE,
        Windows1251
    };

    static bool read(const QByteArray& bytes, const ReadLimits& limits, SheetData* sheet,
                     QString* error);

    static Encoding detectEncoding(const QByteArray& bytes);
    static QString decode(const QByteArray& bytes, Encoding encoding);
    static QChar detectDelimiter(const QString& text);
};
