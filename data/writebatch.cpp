#include "data/writebatch.h"

#include "data/cursor.h"
#include "data/dataerror.h"
#include "data/tablestore.h"

WriteBatch::WriteBatch(Cursor& cursor, OnFailure onFailure)
    : m_cursor(cursor), m_store(cursor.store()), m_onFailure(onFailure)
{
    if (!cursor.isOpen() || !m_store)
        throw DataError(
            QStringLiteral("Таблица %1 закрыта: операция невозможна").arg(cursor.tableName()));
    m_store->beginBatch();
    m_open = true;
}

WriteBatch::~WriteBatch()
{
    if (!m_open)
        return;
    if (m_onFailure == OnFailure::AllOrNothing) {
        rollback();
        return;
    }
    m_open = false;
    try {
        m_store->commitBatch();
    } catch (...) {
        // An error already stopping the walk is the one reported; commit() reports its own.
        // A store that could keep nothing of the walk must not be shown as holding it.
        rereadQuietly();
    }
}

void WriteBatch::rereadQuietly() noexcept
{
    try {
        m_cursor.discardAndReread();
    } catch (...) {
    }
}

void WriteBatch::commit()
{
    if (!m_open)
        return;
    m_open = false;
    try {
        m_store->commitBatch();
    } catch (const DataError&) {
        m_cursor.discardAndReread();
        throw;
    }
}

void WriteBatch::rollback()
{
    if (!m_open)
        return;
    m_open = false;
    try {
        m_store->rollbackBatch();
    } catch (...) {
        // Whatever the store could not undo, the cursor shows what the file holds.
    }
    rereadQuietly();
}
