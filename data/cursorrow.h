#pragma once

#include "data/foldedtexts.h"
#include "data/packedrow.h"

#include <QtGlobal>

#include <cstdint>

// One stored row as a cursor keeps it in memory.
struct CursorRow
{
    qint64 rowId = 0;
    PackedRow values;                          // one slot per stored field
    std::uint32_t folded = FoldedTexts::kNone; // the row's number among the folded copies
    bool passed = false;                       // scratch of a filter pass over every row
};
