#include "data/editbuffer.h"

#include "data/fielddef.h"
#include "data/fieldvalue.h"

void EditBuffer::startInsert()
{
    m_values = QVariantList(m_storedFields.size());
    m_modified = false;
    m_row = nullptr;
}

void EditBuffer::startEdit(CursorRow* row)
{
    m_row = row;
    m_values = row->values.toList();
    m_modified = false;
}

void EditBuffer::clear()
{
    m_values.clear();
    m_row = nullptr;
    m_modified = false;
}

void EditBuffer::set(int slot, const QVariant& value)
{
    m_values[slot] = value;
    m_modified = true;
}

void EditBuffer::noteRuleKey(int keySlot)
{
    m_ruleKey = keySlot >= 0 ? m_values.at(keySlot) : QVariant();
}

EditBuffer::Insertion EditBuffer::insertion(int keySlot) const
{
    Insertion result;
    // Sized once: a bulk walk builds these lists for every row it adds.
    result.stored.reserve(m_storedFields.size());
    for (int i = 0; i < m_storedFields.size(); ++i)
        result.stored.append(
            FieldValue::toStorage(m_def.fields.at(m_storedFields.at(i)), m_values.at(i)));
    // A key the insert rule gave is taken again when the row is stored, in the same
    // transaction; a key the caller set stays as it is.
    const bool ruleKey = keySlot >= 0 && !m_ruleKey.isNull() && m_values.at(keySlot) == m_ruleKey;
    const auto numberedByTable = [&](int slot) {
        return m_def.fields.at(m_storedFields.at(slot)).type == FieldType::AutoIncrement &&
               result.stored.at(slot).isNull();
    };
    bool everySlot = true;
    for (int i = 0; i < m_storedFields.size() && everySlot; ++i)
        everySlot = !numberedByTable(i);
    if (everySlot) {
        // The usual row: every slot is stored, and the lists are shared rather than built.
        result.columns = m_storedNames;
        result.values = result.stored;
        result.keyPosition = ruleKey ? keySlot : -1;
        return result;
    }
    result.columns.reserve(m_storedFields.size());
    result.values.reserve(m_storedFields.size());
    for (int i = 0; i < m_storedFields.size(); ++i) {
        // An auto-increment key is numbered by the table itself.
        if (numberedByTable(i))
            continue;
        if (ruleKey && i == keySlot)
            result.keyPosition = int(result.columns.size());
        result.columns.append(m_storedNames.at(i));
        result.values.append(result.stored.at(i));
    }
    return result;
}

EditBuffer::Changes EditBuffer::changes() const
{
    Changes result;
    for (int i = 0; i < m_storedFields.size(); ++i) {
        if (m_row->values.equals(i, m_values.at(i)))
            continue;
        result.columns.append(m_storedNames.at(i));
        // Only the changed values are converted: a bulk walk changes one or two.
        result.values.append(
            FieldValue::toStorage(m_def.fields.at(m_storedFields.at(i)), m_values.at(i)));
        result.slots.append(i);
    }
    return result;
}
