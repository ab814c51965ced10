#pragma once

#include "paradox/paradoxtable.h"

#include <QByteArray>

// The outcome of reading a Paradox table, as the reader program hands it back through a
// pipe: the table, or the reason it was refused. Decoding trusts nothing of what it is
// given, since the program that wrote it may have been subverted by the file it read.
class ParadoxStream
{
public:
    static QByteArray encode(const ParadoxTable& table);
    static QByteArray encodeRefusal(const QString& reason);

    enum class Outcome
    {
        Read,    // *table holds the table
        Refused, // *text holds the reader's reason
        Garbled  // the bytes are not a well-formed outcome
    };
    static Outcome decode(const QByteArray& bytes, const ParadoxLimits& limits, ParadoxTable* table,
                          QString* text);
};
