/*
 * Passes a Cursor's row walk and field reads straight through, so a report can read its rows from
 * it.
 */
#include "postforms/cursorreportsource.h"

#include "data/cursor.h"

void CursorReportSource::first()
{
    m_cursor.first();
}

bool CursorReportSource::eof() const
{
    return m_cursor.eof();
}

void CursorReportSource::next()
{
    m_cursor.next();
}

QVariant CursorReportSource::value(const QString& field) const
{
    return m_cursor.value(field);
}
