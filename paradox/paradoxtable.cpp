/*
 * Gives each Paradox field type a short Russian name for messages. Only Alpha includes its size in
 * the name, and several types share one name.
 */
#include "paradox/paradoxtable.h"

QString ParadoxType::name(quint8 type, int size)
{
    switch (type) {
    case Alpha:
        return QStringLiteral("текст %1").arg(size);
    case Date:
        return QStringLiteral("дата");
    case Short:
        return QStringLiteral("короткое целое");
    case Long:
        return QStringLiteral("целое");
    case Currency:
        return QStringLiteral("денежное");
    case Number:
        return QStringLiteral("число");
    case Logical:
        return QStringLiteral("логическое");
    case Memo:
    case FormattedMemo:
        return QStringLiteral("memo");
    case Blob:
    case Ole:
    case Bytes:
        return QStringLiteral("двоичное");
    case Graphic:
        return QStringLiteral("рисунок");
    case Time:
        return QStringLiteral("время");
    case Timestamp:
        return QStringLiteral("дата и время");
    case AutoIncrement:
        return QStringLiteral("автоинкремент");
    case Bcd:
        return QStringLiteral("BCD");
    }
    // A number outside the enum is named with its numeric value, so an unexpected type still
    // yields a readable message.
    return QStringLiteral("неизвестный тип %1").arg(type);
}
