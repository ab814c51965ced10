#pragma once

#include "data/filterexpression.h"

#include <QString>

#include <functional>
#include <memory>

class RowRef;

// Which rows a filtered cursor shows: those that pass both the filter expression and the
// row callback. Either may be missing; a row passes what is not there.
class RowFilter
{
public:
    using Callback = std::function<bool(const RowRef&)>;

    RowFilter();
    ~RowFilter();

    // Parses the expression first, so that a bad one leaves the filter as it was.
    void setExpression(const QString& text, const FilterExpression::FieldResolver& resolve);
    QString text() const { return m_text; }
    void setCallback(Callback callback) { m_callback = std::move(callback); }

    void setOn(bool on) { m_on = on; }
    bool isOn() const { return m_on; }

    bool passes(const RowRef& row) const;

private:
    QString m_text;
    std::unique_ptr<FilterExpression> m_expression;
    Callback m_callback;
    bool m_on = false;
};
