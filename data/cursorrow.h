#pragma once

#include "data/packedrow.h"

#include <QtGlobal>

// One stored row as a cursor keeps it in memory.
struct CursorRow
{
    qint64 rowId = 0;
    PackedRow values;    // one slot per stored field
    bool passed = false; // scratch of a filter pass over every row
};
