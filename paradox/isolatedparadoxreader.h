#pragma once

#include "paradox/paradoxtable.h"

#include <QString>

// Reads a Paradox table in the reader program, a process of its own with bounded memory and
// processor time, so that pxlib crashing or running away on a damaged file costs a message
// instead of the program. The table comes back through a pipe (ParadoxStream).
class IsolatedParadoxReader
{
public:
    static constexpr const char* kProgramName = "paradoxreader";

    // False with the fault in Russian (without the file name).
    static bool read(const QString& path, ParadoxTable* table, QString* reason);

    // The reader program: by default the one installed next to the running program.
    static QString program();
    static void setProgram(const QString& path);
    static void setTimeLimit(int milliseconds);
};
