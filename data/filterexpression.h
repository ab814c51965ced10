#pragma once

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

// A parsed filter expression over field values: comparisons of a field with a quoted
// constant ("=", "<>"), joined by "and" / "or", with parentheses. The text is parsed, never
// handed to SQL. Throws DataError on a syntax error or an unknown field.
class FilterExpression
{
public:
    using FieldResolver = std::function<int(const QString& field)>; // -1 when unknown
    using ValueReader = std::function<QString(int field)>;

    static std::unique_ptr<FilterExpression> parse(const QString& text,
                                                   const FieldResolver& resolve);
    ~FilterExpression();

    bool matches(const ValueReader& read) const;

    struct Node;

private:
    explicit FilterExpression(std::unique_ptr<Node> root);
    std::unique_ptr<Node> m_root;
};
