#pragma once

#include <QtGlobal>

// Bounds a reader keeps to whatever the file holds, so that a hostile or broken file costs
// a message rather than the machine's memory.
struct ReadLimits
{
    int columns = 5;                               // columns kept (A, B, ...)
    int maxCellChars = 1000;                       // longer texts are cut
    int maxRows = 200000;                          // rows holding kept cells
    qint64 maxFileBytes = 256LL * 1024 * 1024;     // the file itself
    qint64 maxUnpackedBytes = 128LL * 1024 * 1024; // a zip package's entries, unpacked
};
