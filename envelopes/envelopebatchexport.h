#pragma once

#include <QStringList>

class QTextStream;

// Batch mode for offices and scripts, run from the base folder without opening a window:
//   Vozaziz --export-envelopes TYPE --output FILE.pdf
//   Vozaziz --export-envelopes FR --template NAME.fr3 --output FILE.pdf
// writes one envelope of TYPE (or of the designer template NAME.fr3 of the base folder) for
// every recipient marked for an envelope, with the default sender (else the first), to a
// PDF file. Writes no print-log rows.
class EnvelopeBatchExport
{
public:
    enum ExitCode
    {
        Success = 0,
        Failed = 1,
        UsageError = 2
    };

    // True when the command line asks for the batch mode (or its help) rather than the
    // window. Usable before the application object exists.
    static bool requested(const QStringList& arguments);
    static bool requested(int argc, char** argv);

    // arguments as QCoreApplication::arguments() gives them (program name first). Help goes
    // to out; every failure is one line in Russian on err and a non-zero result, with no
    // output file left behind. Needs a QGuiApplication (fonts).
    static int run(const QStringList& arguments, QTextStream& out, QTextStream& err);
};
