#pragma once

#include <QList>
#include <QString>
#include <QVariant>

// Field types as a Paradox table header numbers them.
namespace ParadoxType {
enum : quint8
{
    Alpha = 0x01,
    Date = 0x02,
    Short = 0x03,
    Long = 0x04,
    Currency = 0x05,
    Number = 0x06,
    Logical = 0x09,
    Memo = 0x0C,
    Blob = 0x0D,
    FormattedMemo = 0x0E,
    Ole = 0x0F,
    Graphic = 0x10,
    Time = 0x14,
    Timestamp = 0x15,
    AutoIncrement = 0x16,
    Bcd = 0x17,
    Bytes = 0x18
};
// How the type is called in messages ("A20", "memo" ...).
QString name(quint8 type, int size);
} // namespace ParadoxType

struct ParadoxField
{
    QString name;
    quint8 type = ParadoxType::Alpha;
    int size = 0; // bytes in the record
};

// One Paradox table as read: its fields and every row, values already in Qt's types (null
// as an invalid QVariant; texts decoded from the table's code page; numbers as qint64 or
// double; dates, times and timestamps as QDate, QTime and QDateTime; BCD as its decimal
// text; pictures and binary fields as QByteArray).
struct ParadoxTable
{
    int codePage = 0;
    int primaryKeyFields = 0;
    QList<ParadoxField> fields;
    QList<QVariantList> rows;
};

// Bounds the reader keeps whatever a file claims, so that a hostile file costs a message
// rather than the machine's memory.
struct ParadoxLimits
{
    qint64 maxFileBytes = 1LL << 30;
    int maxRows = 2000000;
    int maxFields = 255;
    int maxTextChars = 1 << 20;  // a memo's characters
    int maxBlobBytes = 16 << 20; // a picture's bytes
};
