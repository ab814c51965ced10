/*
 * Passes row movement straight to the shared cursor. A closed cursor reads as at its end, and a
 * field that is not offered, not present or on an empty cursor reads as an empty QVariant.
 */
#include "templates/datasetrowsource.h"

#include "data/cursor.h"

void DatasetRowSource::first()
{
    m_cursor.first();
}

bool DatasetRowSource::eof() const
{
    return !m_cursor.isOpen() || m_cursor.eof();
}

void DatasetRowSource::next()
{
    m_cursor.next();
}

QVariant DatasetRowSource::value(const QString& field) const
{
    if (!m_fields.contains(field) || !m_cursor.isOpen() || m_cursor.isEmpty() ||
        m_cursor.fieldIndex(field) < 0)
        return QVariant();
    return m_cursor.value(field);
}
