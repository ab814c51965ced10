/*
 * Converts between a field's value in the program and the form written to the table file,
 * switching on the field type in both directions. toStorage turns nulls into null except for
 * texts, cuts texts to their size, writes Booleans as 0/1 and writes dates and times as ISO text.
 * fromStorage turns these back into typed values and gives an empty string for a null text.
 */
#include "data/fieldvalue.h"

#include <QDate>
#include <QTime>

namespace FieldValue {

QVariant toStorage(const FieldDef& field, const QVariant& value)
{
    // A null Text or Memo is not returned here; it goes through toString below.
    if (value.isNull() && field.type != FieldType::Text && field.type != FieldType::Memo)
        return QVariant();
    switch (field.type) {
    case FieldType::Text: {
        // Text fields keep their size in characters; longer input is cut, not refused.
        QString text = value.toString();
        if (field.size > 0 && text.size() > field.size) {
            int cut = field.size;
            // The cut never splits a surrogate pair: with size 5 and "abcd" followed by an emoji,
            // index 4 holds the high surrogate, so cut becomes 4 and "abcd" is kept.
            if (text.at(cut - 1).isHighSurrogate())
                --cut;
            text.truncate(cut);
        }
        return text;
    }
    case FieldType::Memo:
        return value.toString();
    case FieldType::Integer:
    case FieldType::AutoIncrement:
    case FieldType::SmallInt: {
        bool ok = false;
        const qlonglong number = value.toLongLong(&ok);
        // A value that does not convert, such as "12a", is stored as null rather than 0.
        return ok ? QVariant(number) : QVariant();
    }
    case FieldType::Boolean:
        return value.toBool() ? 1 : 0;
    case FieldType::Date: {
        // A QDate is taken as it is; anything else is parsed as ISO text, and an invalid result is
        // stored as null.
        const QDate date = value.typeId() == QMetaType::QDate
                               ? value.toDate()
                               : QDate::fromString(value.toString(), Qt::ISODate);
        return date.isValid() ? QVariant(date.toString(Qt::ISODate)) : QVariant();
    }
    case FieldType::Time: {
        const QTime time = value.typeId() == QMetaType::QTime
                               ? value.toTime()
                               : QTime::fromString(value.toString(), Qt::ISODate);
        return time.isValid() ? QVariant(time.toString(Qt::ISODate)) : QVariant();
    }
    case FieldType::Picture:
        return value.toByteArray();
    }
    // Reached only for a type outside the listed enumerators.
    return value;
}

QVariant fromStorage(const FieldDef& field, const QVariant& value)
{
    switch (field.type) {
    case FieldType::Text:
    case FieldType::Memo:
        // A string passes through unchanged; any other non-null value becomes its text.
        if (value.typeId() == QMetaType::QString)
            return value;
        return value.isNull() ? QVariant(QString()) : QVariant(value.toString());
    case FieldType::Boolean:
        return value.toBool();
    case FieldType::Date:
        return value.isNull() ? QVariant()
                              : QVariant(QDate::fromString(value.toString(), Qt::ISODate));
    case FieldType::Time:
        return value.isNull() ? QVariant()
                              : QVariant(QTime::fromString(value.toString(), Qt::ISODate));
    case FieldType::Integer:
    case FieldType::AutoIncrement:
    case FieldType::SmallInt:
        return value.isNull() ? QVariant() : QVariant(value.toInt());
    case FieldType::Picture:
        return value.toByteArray();
    }
    return value;
}

} // namespace FieldValue
