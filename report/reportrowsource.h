#pragma once

#include <QString>
#include <QVariant>

// What the report engine needs of a table: walk its rows (the detail source) or read the
// current row (any other named source). The engine knows nothing of the table layer.
class ReportRowSource
{
public:
    virtual ~ReportRowSource() = default;

    virtual void first() = 0;
    virtual bool eof() const = 0;
    virtual void next() = 0;
    virtual QVariant value(const QString& field) const = 0;
};
