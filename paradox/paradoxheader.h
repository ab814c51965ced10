#pragma once

#include "paradox/paradoxtable.h"

#include <QString>

// The fixed part of a Paradox table file (.DB) and the walk of its block chain, checked
// against the file's real size before any library is let near the file: a table cut short,
// a forged block size or a record count that the blocks do not hold is refused here.
struct ParadoxHeader
{
    int recordSize = 0;
    int headerSize = 0;
    int fileType = 0;
    int blockSize = 0; // bytes
    qint64 records = 0;
    int fileBlocks = 0;
    int firstBlock = 0;
    int fields = 0;
    int primaryKeyFields = 0;
    int fileVersion = 0;
    int codePage = 0;
    bool encrypted = false;

    // The data blocks in the order of their chain: where each one's records begin and how
    // many it holds (filled by check()).
    struct Block
    {
        qint64 records; // offset of the first record in the file
        int count;
    };
    QList<Block> blocks;

    // True when the first bytes of the file are those of a Paradox data table. Reads only
    // the header; says nothing of the rest.
    static bool isParadoxTable(const QString& path);

    // Reads the header and walks the blocks. False with the fault in Russian (without the
    // file name).
    static bool check(const QString& path, const ParadoxLimits& limits, ParadoxHeader* header,
                      QString* reason);
};
