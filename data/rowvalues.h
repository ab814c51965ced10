#pragma once

#include "data/packedrow.h"

#include <QStringView>
#include <QVariant>

// One row's stored values as the cursor reads them: a stored row (packed) or the edit
// buffer (a list of values), one slot per stored field.
class RowValues
{
public:
    RowValues(const PackedRow& packed) : m_packed(&packed) {}
    RowValues(const QVariantList& list) : m_list(&list) {}

    int size() const { return m_packed ? m_packed->size() : int(m_list->size()); }
    QVariant at(int slot) const { return m_packed ? m_packed->at(slot) : m_list->value(slot); }
    // A text value in place; empty for other values.
    PackedText text(int slot) const
    {
        if (m_packed)
            return m_packed->text(slot);
        if (slot < 0 || slot >= m_list->size() || m_list->at(slot).typeId() != QMetaType::QString)
            return {};
        return QStringView(*static_cast<const QString*>(m_list->at(slot).constData()));
    }

private:
    const PackedRow* m_packed = nullptr;
    const QVariantList* m_list = nullptr;
};
