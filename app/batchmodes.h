#pragma once

#include "app/programcommandline.h"

#include <QString>
#include <QStringList>

class QTextStream;

// Runs the batch mode a parsed command line asks for, handing each mode its values.
class BatchModes
{
public:
    // baseFolder holds the program's files and its db folder. Help and version go to out with 0;
    // every failure is one line in Russian on err with 1 (could not be done) or 2 (wrong command
    // line). Envelopes and forms need a QGuiApplication (fonts).
    static int run(const ProgramCommandLine& commandLine, const QString& baseFolder,
                   QTextStream& out, QTextStream& err);
    // The same from the raw arguments (program name first).
    static int run(const QStringList& arguments, const QString& baseFolder, QTextStream& out,
                   QTextStream& err);

    static bool needsFonts(ProgramCommandLine::Mode mode);
    // The installation's folder, as Start finds it: the program's own folder when the tables
    // are beside it, else the current folder (a program run from its build folder).
    // Needs the application object.
    static QString installationFolder();
};
