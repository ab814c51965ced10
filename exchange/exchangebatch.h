#pragma once

#include <QStringList>

class QTextStream;

// Batch mode for offices and scripts, run from the base folder without opening a window:
//   Vozaziz --import FILE        adds the recipients of a spreadsheet file, as "Импорт" does
//   Vozaziz --export FILE.xlsx   writes every recipient into a workbook from the template
// Exit codes as for the envelope batch: 0 done, 1 failed, 2 wrong usage.
class ExchangeBatch
{
public:
    enum ExitCode
    {
        Success = 0,
        Failed = 1,
        UsageError = 2
    };

    // True when the command line asks for --import or --export. Usable before the
    // application object exists.
    static bool requested(const QStringList& arguments);
    static bool requested(int argc, char** argv);

    // arguments as QCoreApplication::arguments() gives them. The summary goes to out;
    // every failure is one line in Russian on err.
    static int run(const QStringList& arguments, QTextStream& out, QTextStream& err);
};
