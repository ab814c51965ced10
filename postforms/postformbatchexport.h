#pragma once

#include <QStringList>

class QTextStream;

// Batch mode for offices and scripts, run from the base folder without opening a window:
//   Vozaziz --export-form 103|119|107 --output FILE.pdf
// writes the register (103), the notification blanks (119) or the inventory blanks (107) for
// every recipient carrying that form's mark, whatever a search would show, to a PDF file. The
// notification blanks carry the default sender (else the first).
class PostFormBatchExport
{
public:
    enum ExitCode
    {
        Success = 0,
        Failed = 1,
        UsageError = 2
    };

    // True when the command line names --export-form. Usable before the application exists.
    static bool requested(const QStringList& arguments);
    static bool requested(int argc, char** argv);

    static QString helpText();

    // arguments as QCoreApplication::arguments() gives them (program name first). Help goes
    // to out; every failure is one line in Russian on err and a non-zero result, with no
    // output file left behind. Needs a QGuiApplication (fonts).
    static int run(const QStringList& arguments, QTextStream& out, QTextStream& err);
};
