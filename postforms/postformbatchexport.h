#pragma once

#include <QString>

class QTextStream;

// Batch mode for offices and scripts, without a window: the register (103), the notification
// blanks (119) or the inventory blanks (107) for every recipient carrying that form's mark,
// whatever a search would show, to a PDF file. The notification blanks carry the default sender
// (else the first). The command line is read by ProgramCommandLine.
class PostFormBatchExport
{
public:
    enum ExitCode
    {
        Success = 0,
        Failed = 1,
        UsageError = 2
    };

    // output is relative to the current folder; baseFolder holds the program's files and its db
    // folder. Every failure is one line in Russian on err and a non-zero result, with no output
    // file left behind. Needs a QGuiApplication (fonts).
    static int run(const QString& formNumber, const QString& output, const QString& baseFolder,
                   QTextStream& err);
};
