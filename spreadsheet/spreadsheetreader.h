#pragma once

#include "spreadsheet/readlimits.h"

#include <QString>

#include <functional>

class SheetData;
class SheetFeed;

// Reads the active sheet of a spreadsheet file, whatever its kind: .xlsx (liborcus), .ods
// (ours), .xls (FreeXL) or .csv/.txt (ours). The kind is told by the content, not the name; only a
// text file needs its .csv or .txt name. Binary workbooks are read by the reader program in
// a process of its own (IsolatedSheetReader); text files here, by our own reader.
class SpreadsheetReader
{
public:
    // False with a message in Russian that names the file. While the reader program works,
    // whileWaiting is called every tenth of a second or so (a window repaints itself), and
    // feed, if given, hears of the rows it has read so far (text files are read whole).
    static bool read(const QString& fileName, SheetData* sheet, QString* error,
                     const ReadLimits& limits = {}, const std::function<void()>& whileWaiting = {},
                     SheetFeed* feed = nullptr);
};
