#pragma once

#include "spreadsheet/readlimits.h"

#include <QByteArray>
#include <QString>

class SheetData;

// Reads the active sheet of a binary workbook in this process: .xlsx through liborcus, .ods
// by our own reader, .xls through FreeXL, told apart by content. The program itself does not
// call this: a library crash on a crafted file must not take the user's window with it, so
// the reader program runs it (IsolatedSheetReader).
class WorkbookReader
{
public:
    // False with a message in Russian (without the file name).
    static bool read(const QString& fileName, const ReadLimits& limits, SheetData* sheet,
                     QString* reason);
};
