#pragma once

#include "paradox/paradoxtable.h"

#include <QString>

// Reads one Paradox table (.DB, with its .MB beside it when the table has memo or picture
// fields) through pxlib. Texts are decoded here from the code page the header names, not
// by pxlib. Only the reader program and the fuzzer link this: pxlib is old C code, and a
// crafted file may crash it.
class ParadoxFileReader
{
public:
    // False with the fault in Russian (without the file name).
    static bool read(const QString& path, const ParadoxLimits& limits, ParadoxTable* table,
                     QString* reason);
};
