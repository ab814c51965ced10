#pragma once

#include <QString>

class QTextStream;

// Batch mode for offices and scripts, without a window (the command line is read by
// ProgramCommandLine):
//   --import FILE        adds the recipients of a spreadsheet file, as "Импорт" does
//   --export FILE.xlsx   writes every recipient into a workbook from the template
class ExchangeBatch
{
public:
    enum ExitCode
    {
        Success = 0,
        Failed = 1,
        UsageError = 2
    };

    // fileName is relative to the current folder; baseFolder holds the program's files and its
    // db folder. The summary goes to out; every failure is one line in Russian on err.
    static int importFile(const QString& fileName, const QString& baseFolder, QTextStream& out,
                          QTextStream& err);
    static int exportFile(const QString& fileName, const QString& baseFolder, QTextStream& out,
                          QTextStream& err);
};
