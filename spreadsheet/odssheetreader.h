#pragma once

#include "spreadsheet/readlimits.h"

#include <QByteArray>
#include <QString>

class SheetData;

// Reads the active sheet of an OpenDocument spreadsheet (.ods): the one its view settings
// name, else the first. Each cell reads as the suite shows it: paragraphs on lines of their
// own, spaces as typed, the stored result of a formula, dates as dd.MM.yyyy.
class OdsSheetReader
{
public:
    // False with a message in Russian (without the file name) when the file is unusable.
    static bool read(const QByteArray& bytes, const ReadLimits& limits, SheetData* sheet,
                     QString* error);
};
