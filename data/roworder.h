#pragma once

#include "data/cursorrow.h"

#include <QList>

#include <vector>

struct TableDef;

// The order of a cursor's rows: by the stored row id, or by fields (texts in collated
// order) with the row id breaking ties, so that no two rows are ever equal.
class RowOrder
{
public:
    // slotOf maps a field to its slot in a stored row; the cursor fills it when it opens.
    RowOrder(const TableDef& definition, const QList<int>& slotOf)
        : m_def(definition), m_slotOf(slotOf)
    {}

    void setFields(const QList<int>& fields, bool descending);
    bool byRowId() const { return m_fields.isEmpty(); }
    const QList<int>& fields() const { return m_fields; }
    bool descending() const { return m_descending; }
    bool uses(int field) const { return m_fields.contains(field); }
    int leadingField() const { return m_fields.isEmpty() ? -1 : m_fields.first(); }

    bool before(const CursorRow* a, const CursorRow* b) const;
    void sort(std::vector<CursorRow*>& rows) const;
    // Puts a row into rows kept in this order; returns its position.
    int place(std::vector<CursorRow*>& rows, CursorRow* row) const;
    // Takes a row out of rows kept in this order (looked for everywhere when its values
    // changed since it was placed).
    void take(std::vector<CursorRow*>& rows, const CursorRow* row) const;

private:
    bool lessThan(const CursorRow& a, const CursorRow& b) const;
    int slot(int field) const { return m_slotOf.at(field); }

    const TableDef& m_def;
    const QList<int>& m_slotOf;
    QList<int> m_fields;
    bool m_descending = false;
};
