/*
 * Forwards each call straight to the shared cursor, so a report walk moves that cursor itself.
 */
#include "recipients/cursorrowsource.h"

#include "data/cursor.h"

void CursorRowSource::first()
{
    m_cursor.first();
}

bool CursorRowSource::eof() const
{
    return m_cursor.eof();
}

void CursorRowSource::next()
{
    m_cursor.next();
}

QVariant CursorRowSource::value(const QString& field) const
{
    return m_cursor.value(field);
}
