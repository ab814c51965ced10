/*
 * Walks a cursor's rows forward in one of two ways. Over a cursor that holds its rows, it moves by
 * index. Over a cursor that streams its rows, it uses a store reader in the cursor's order,
 * packing each row and testing it against the filter before it becomes current. first() picks the
 * way, and next() and value() follow it.
 */
#include "data/cursorstream.h"

#include "data/cursor.h"
#include "data/dataerror.h"

CursorStream::CursorStream(const Cursor& cursor) : m_cursor(cursor) {}

CursorStream::~CursorStream() = default;

void CursorStream::first()
{
    if (m_atFirst)
        return;
    m_cursor.requireOpen();
    // Held rows start at index 0, and an empty cursor is at eof at once.
    if (!m_cursor.rowsStreamed()) {
        m_position = 0;
        m_eof = m_cursor.recordCount() == 0;
        m_atFirst = true;
        return;
    }
    // Each order field maps to its store column; any field type other than Text or Memo throws
    // before a reader is opened.
    QList<int> columns;
    for (int field : m_cursor.m_rowOrder.fields()) {
        const FieldType type = m_cursor.m_def.fields.at(field).type;
        if (type != FieldType::Text && type != FieldType::Memo)
            throw DataError(
                QStringLiteral("Таблица %1: строки по порядку поля %2 не читаются по одной")
                    .arg(m_cursor.m_def.name, m_cursor.m_def.fields.at(field).name));
        columns.append(m_cursor.m_storeColumnOf.at(field));
    }
    // The old reader is dropped before the new one opens, so the two never exist together.
    m_reader.reset();
    m_reader = m_cursor.m_store->readInOrder(columns, m_cursor.m_rowOrder.descending());
    stepToPassing();
    m_atFirst = true;
}

void CursorStream::next()
{
    if (m_eof)
        return;
    m_atFirst = false;
    if (!m_reader) {
        // With 3 held rows, indices 0 to 2 are rows, and the step to 3 sets eof.
        ++m_position;
        m_eof = m_position >= m_cursor.recordCount();
        return;
    }
    stepToPassing();
}

void CursorStream::stepToPassing()
{
    const bool filtered = m_cursor.m_filter.isOn();
    while (m_reader->next()) {
        m_row = m_cursor.packRow(m_reader->row(), m_builder);
        if (!filtered || m_cursor.m_filter.passes(RowRef(&m_cursor, m_row))) {
            m_eof = false;
            return;
        }
    }
    m_row = PackedRow();
    m_eof = true;
}

QVariant CursorStream::value(const QString& field) const
{
    const int index = m_cursor.fieldIndex(field);
    if (m_eof || index < 0)
        return m_cursor.value(field); // what the cursor answers without a row
    if (!m_reader)
        return m_cursor.valueAt(m_position, index);
    return m_cursor.readValue(m_row, index);
}
