/*
 * Maps the fields of one decoded Paradox table onto one of our table definitions and converts its
 * rows. build() pairs each old field with a stored field of ours and finds the key column. row()
 * is then called once per old row, in order: it turns the values into ours and keeps every key it
 * has seen, so a repeat anywhere in the table is refused. build() clears all of this, so one map
 * serves one table at a time.
 */
#include "paradox/paradoxfieldmap.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cmath>
#include <limits>

namespace {

// Whole-number columns also accept Number, Currency and BCD, because integral() later refuses any
// value with a fraction. Date and Time each accept a Timestamp, and row() drops its other half.
bool fits(FieldType ours, quint8 theirs)
{
    using namespace ParadoxType;
    switch (ours) {
    case FieldType::Integer:
    case FieldType::AutoIncrement:
    case FieldType::SmallInt:
        return theirs == Short || theirs == Long || theirs == AutoIncrement || theirs == Number ||
               theirs == Currency || theirs == Bcd;
    case FieldType::Text:
        return theirs == Alpha;
    case FieldType::Boolean:
        return theirs == Logical;
    case FieldType::Date:
        return theirs == Date || theirs == Timestamp;
    case FieldType::Time:
        return theirs == Time || theirs == Timestamp;
    case FieldType::Memo:
        return theirs == Memo || theirs == FormattedMemo || theirs == Alpha;
    case FieldType::Picture:
        return theirs == Graphic || theirs == Blob || theirs == Ole || theirs == Bytes;
    }
    return false;
}

// Whole numbers only; a number, currency or BCD value with a fraction does not fit a key.
bool integral(const QVariant& value, qint64 low, qint64 high, qint64* out)
{
    // A 64-bit integer is only range-checked. A double or a string must be a finite whole number
    // in range: "42.0" gives 42, while 42.5 or "4e99" is refused. The reader gives BCD as text.
    // *out is written only on success.
    double number = 0;
    switch (value.typeId()) {
    case QMetaType::LongLong:
        *out = value.toLongLong();
        return *out >= low && *out <= high;
    case QMetaType::Double:
        number = value.toDouble();
        break;
    case QMetaType::QString: {
        bool ok = false;
        number = value.toString().toDouble(&ok);
        if (!ok)
            return false;
        break;
    }
    default:
        return false;
    }
    if (!std::isfinite(number) || number != std::floor(number) || number < double(low) ||
        number > double(high))
        return false;
    *out = qint64(number);
    return true;
}

} // namespace

bool ParadoxFieldMap::build(const TableDef& def, const ParadoxTable& table, QString* reason)
{
    m_targets.clear();
    m_columns.clear();
    m_keys.clear();
    m_keyPosition = -1;
    const QList<FieldDef> stored = def.storedFields();
    for (int i = 0; i < table.fields.size(); ++i) {
        const ParadoxField& theirs = table.fields[i];
        const FieldDef* ours = nullptr;
        for (const FieldDef& field : stored) {
            if (field.name.compare(theirs.name, Qt::CaseInsensitive) == 0)
                ours = &field;
        }
        if (!ours) {
            *reason = QStringLiteral("неожиданное поле «%1»").arg(theirs.name);
            return false;
        }
        // Two old fields naming the same field of ours, say «Name» and «NAME», would fill one
        // column twice, so the table is refused.
        if (m_columns.contains(ours->name)) {
            *reason = QStringLiteral("поле «%1» повторяется").arg(theirs.name);
            return false;
        }
        if (!fits(ours->type, theirs.type)) {
            *reason = QStringLiteral("поле «%1» типа «%2» не подходит")
                          .arg(theirs.name, ParadoxType::name(theirs.type, theirs.size));
            return false;
        }
        // The key is the definition's key field or an auto-increment field. Its position is
        // counted in our column order, because row() looks it up among the converted values.
        if (ours->name == def.keyField || ours->type == FieldType::AutoIncrement)
            m_keyPosition = int(m_columns.size());
        m_targets.append({i, *ours});
        m_columns.append(ours->name);
    }
    if (!def.keyField.isEmpty() && m_keyPosition < 0) {
        *reason = QStringLiteral("нет ключевого поля «%1»").arg(def.keyField);
        return false;
    }
    return true;
}

bool ParadoxFieldMap::row(const QVariantList& old, QVariantList* values, QString* reason)
{
    values->clear();
    values->reserve(m_targets.size());
    for (const Target& target : std::as_const(m_targets)) {
        const QVariant value = old.value(target.source);
        const FieldDef& field = target.field;
        // A null old value, or a source index past the end of the row, stays null whatever the
        // column type.
        if (!value.isValid()) {
            values->append(QVariant());
            continue;
        }
        switch (field.type) {
        case FieldType::Integer:
        case FieldType::AutoIncrement:
        case FieldType::SmallInt: {
            // SmallInt takes -32768 to 32767, and the others take the 32-bit range, so 40000 fits
            // an Integer but is refused for a SmallInt.
            const bool small = field.type == FieldType::SmallInt;
            const qint64 low =
                small ? std::numeric_limits<qint16>::min() : std::numeric_limits<qint32>::min();
            const qint64 high =
                small ? std::numeric_limits<qint16>::max() : std::numeric_limits<qint32>::max();
            qint64 number = 0;
            if (!integral(value, low, high, &number)) {
                *reason = QStringLiteral("в поле «%1» не целое число: %2")
                              .arg(field.name, value.toString());
                return false;
            }
            values->append(number);
            break;
        }
        case FieldType::Text: {
            const QString text = value.toString();
            if (text.size() > field.size) {
                *reason = QStringLiteral("в поле «%1» %2 знаков, а помещается %3")
                              .arg(field.name)
                              .arg(text.size())
                              .arg(field.size);
                return false;
            }
            values->append(text);
            break;
        }
        // A Timestamp arrives as a QDateTime and keeps only its date here, or only its time in a
        // Time column.
        case FieldType::Date:
            values->append(value.typeId() == QMetaType::QDateTime ? QVariant(value.toDate())
                                                                  : value);
            break;
        case FieldType::Time:
            values->append(value.typeId() == QMetaType::QDateTime ? QVariant(value.toTime())
                                                                  : value);
            break;
        case FieldType::Boolean:
        case FieldType::Memo:
        case FieldType::Picture:
            values->append(value);
            break;
        }
    }
    // The key is compared as the converted integer. m_keys spans every row() call since build(),
    // so key 5 in row 2 and again in row 7 refuses row 7.
    if (m_keyPosition >= 0) {
        const QVariant key = values->at(m_keyPosition);
        if (!key.isValid()) {
            *reason = QStringLiteral("пустой ключ «%1»").arg(m_columns.at(m_keyPosition));
            return false;
        }
        if (m_keys.contains(key.toLongLong())) {
            *reason = QStringLiteral("ключ %1 повторяется").arg(key.toLongLong());
            return false;
        }
        m_keys.insert(key.toLongLong());
    }
    return true;
}
