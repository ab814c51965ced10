#pragma once

#include <QString>

class QTextStream;

// Batch mode for offices and scripts, without a window: one envelope of a type (or of a designer
// template of the base folder) for every recipient marked for an envelope, with the default
// sender (else the first), to a PDF file. Writes no print-log rows. The command line is read by
// ProgramCommandLine.
class EnvelopeBatchExport
{
public:
    enum ExitCode
    {
        Success = 0,
        Failed = 1,
        UsageError = 2
    };

    struct Request
    {
        QString type;         // C6, DL, C5, C4 or FR
        QString templateName; // for FR: a template file of the base folder
        QString output;       // relative to the current folder
        QString baseFolder;   // the program's files and its db folder
    };

    // Every failure is one line in Russian on err and a non-zero result, with no output file
    // left behind. Needs a QGuiApplication (fonts).
    static int run(const Request& request, QTextStream& err);
};
