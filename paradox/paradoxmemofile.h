#pragma once

#include <QByteArray>
#include <QString>

// The memo file (.MB) of a Paradox table: the values of memo and picture fields too long
// for the part kept in the record. Read by our own code: pxlib 0.6.8 overruns its stack
// opening any memo file that holds small values packed into one block.
class ParadoxMemoFile
{
public:
    // False with the fault in Russian. The whole file is read at once (it is bounded by
    // maxBytes).
    bool open(const QString& path, qint64 maxBytes, QString* reason);

    // The value of a memo or picture field: `field` is its bytes in the record, the part
    // kept there followed by the 10-byte pointer into this file. *isNull when the field is
    // empty. False when the pointer leads outside the file or to a block that does not
    // hold the value.
    bool value(QByteArrayView field, qint64 maxBytes, QByteArray* out, bool* isNull,
               QString* fault) const;

private:
    QByteArray m_bytes;
};
