#pragma once

#include "spreadsheet/readlimits.h"

#include <QString>

#include <functional>

class SheetData;
class SheetFeed;

// Reads a binary workbook in the reader program, a process of its own with bounded memory
// and processor time, so that a library that crashes or runs away on a crafted file costs
// a message instead of the user's window. The program is started by its full path and
// hands the sheet back through a pipe (SheetStream).
class IsolatedSheetReader
{
public:
    static constexpr const char* kProgramName = "sheetreader";

    // False with a message in Russian (without the file name). whileWaiting, if given, is
    // called about every tenth of a second until the program has answered. feed, if given,
    // hears of the rows the program has sent while it still reads the rest; they count only
    // once the read succeeds.
    static bool read(const QString& fileName, const ReadLimits& limits, SheetData* sheet,
                     QString* reason, const std::function<void()>& whileWaiting = {},
                     SheetFeed* feed = nullptr);

    // The reader program: by default the one installed next to the running program.
    static QString program();
    static void setProgram(const QString& path);
    // How long a read may take in wall-clock time before the program is stopped.
    static void setTimeLimit(int milliseconds);

private:
    static bool readSent(const QString& fileName, const ReadLimits& limits, SheetData* sheet,
                         QString* reason, const std::function<void()>& whileWaiting,
                         SheetFeed* feed);
};
