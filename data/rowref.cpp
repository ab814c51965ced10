/*
 * Gives filter and calculation callbacks read access to one cursor row by field name or index, and
 * write access only to its calculated fields. Name lookups go through the cursor's fieldIndex, and
 * an unknown name throws DataError instead of yielding an empty value. Calculated values come from
 * the list the cursor attaches while it builds them; every other value is read through the cursor
 * from the row's stored slots.
 */
#include "data/rowref.h"

#include "data/cursor.h"
#include "data/dataerror.h"

QVariant RowRef::value(const QString& field) const
{
    const int index = m_cursor->fieldIndex(field);
    if (index < 0)
        throw DataError(QStringLiteral("Поле не найдено: ") + field);
    return value(index);
}

QString RowRef::text(const QString& field) const
{
    return value(field).toString();
}

QVariant RowRef::value(int field) const
{
    // The list is indexed by field position, not by slot. Without an attached list a calculated
    // field falls through to readValue. A null value comes back as an empty string, so text()
    // never sees null.
    if (m_calculated && m_cursor->m_def.fields.at(field).kind == FieldKind::Calculated) {
        const QVariant& v = m_calculated->at(field);
        return v.isNull() ? QVariant(QString()) : v;
    }
    return m_cursor->readValue(m_values, field);
}

PackedText RowRef::storedText(int field) const
{
    // A field outside the slot map, or one with a negative slot, has no stored text and gives an
    // empty one.
    const int slot = field >= 0 && field < m_cursor->m_slotOf.size() ? m_cursor->slot(field) : -1;
    if (slot < 0)
        return {};
    return m_values.text(slot);
}

void RowRef::setValue(const QString& field, const QVariant& value)
{
    const int index = m_cursor->fieldIndex(field);
    if (index < 0 || !m_calculated ||
        m_cursor->m_def.fields.at(index).kind != FieldKind::Calculated)
        throw DataError(QStringLiteral("Поле не вычисляется: ") + field);
    (*m_calculated)[index] = value;
}
