#pragma once

#include "data/cursorstream.h"
#include "report/reportrowsource.h"

class Cursor;

// Lets the report engine walk a cursor's rows through a CursorStream: a batch run over
// every marked recipient holds one row at a time.
class CursorStreamSource : public ReportRowSource
{
public:
    explicit CursorStreamSource(const Cursor& cursor) : m_stream(cursor) {}

    void first() override { m_stream.first(); }
    bool eof() const override { return m_stream.eof(); }
    void next() override { m_stream.next(); }
    QVariant value(const QString& field) const override { return m_stream.value(field); }

private:
    CursorStream m_stream;
};
