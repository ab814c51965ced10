#pragma once

#include "data/foldedtexts.h"
#include "data/rowvalues.h"

#include <QString>
#include <QStringView>
#include <QVariant>

#include <cstdint>
#include <string_view>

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
    // The folded copy of the k-th field the cursor keeps folded (Cursor::setFoldedFields);
    // hasFoldedTexts() is false when there are none.
    bool hasFoldedTexts() const;
    std::string_view foldedText(int k) const;
    // Calculation callbacks fill calculated fields through this.
    void setValue(const QString& field, const QVariant& value);

private:
    friend class Cursor;
    friend class CursorStream;
    RowRef(const Cursor* cursor, RowValues values, QVariantList* calculated = nullptr,
           std::uint32_t folded = FoldedTexts::kNone)
        : m_cursor(cursor), m_values(values), m_calculated(calculated), m_folded(folded)
    {}
    const Cursor* m_cursor;
    RowValues m_values;         // stored fields, one slot each
    QVariantList* m_calculated; // calculated fields, by field index, while they are made
    std::uint32_t m_folded;     // the row's number among the cursor's folded copies
};
