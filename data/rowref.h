#pragma once

#include "data/rowvalues.h"

#include <QString>
#include <QStringView>
#include <QVariant>

class Cursor;

// One row of a cursor as filter and calculation callbacks see it.
class RowRef
{
public:
    QVariant value(const QString& field) const;
    QString text(const QString& field) const;
    QVariant value(int field) const;
    // The stored text of a text field, read in place (empty for other fields): for tests
    // that run over every row.
    PackedText storedText(int field) const;
    // Calculation callbacks fill calculated fields through this.
    void setValue(const QString& field, const QVariant& value);

private:
    friend class Cursor;
    friend class CursorStream;
    RowRef(const Cursor* cursor, RowValues values, QVariantList* calculated = nullptr)
        : m_cursor(cursor), m_values(values), m_calculated(calculated)
    {}
    const Cursor* m_cursor;
    RowValues m_values;         // stored fields, one slot each
    QVariantList* m_calculated; // calculated fields, by field index, while they are made
};
