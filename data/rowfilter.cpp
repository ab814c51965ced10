/*
 * Keeps a parsed expression and a callback, and passes a row only if it passes both.
 */
#include "data/rowfilter.h"

#include "data/rowref.h"

RowFilter::RowFilter() = default;
RowFilter::~RowFilter() = default;

void RowFilter::setExpression(const QString& text, const FilterExpression::FieldResolver& resolve)
{
    std::unique_ptr<FilterExpression> parsed;
    // Blank text leaves no expression, so every row passes that part.
    if (!text.trimmed().isEmpty())
        parsed = FilterExpression::parse(text, resolve);
    m_expression = std::move(parsed);
    m_text = text;
}

bool RowFilter::passes(const RowRef& row) const
{
    // Field values are handed to the expression as strings.
    if (m_expression &&
        !m_expression->matches([&](int field) { return row.value(field).toString(); }))
        return false;
    return !m_callback || m_callback(row);
}
