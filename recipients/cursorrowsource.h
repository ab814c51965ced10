#pragma once

#include "report/reportrowsource.h"

class Cursor;

// Lets the report engine walk or read a shared cursor of the data module.
class CursorRowSource : public ReportRowSource
{
public:
    explicit CursorRowSource(Cursor& cursor) : m_cursor(cursor) {}

    void first() override;
    bool eof() const override;
    void next() override;
    QVariant value(const QString& field) const override;

private:
    Cursor& m_cursor;
};
