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
    m_open = false;
    try {
        if (m_onFailure == OnFailure::AllOrNothing) {
            m_store->rollbackBatch();
            m_cursor.discardAndReread();
        } else {
            m_store->commitBatch();
        }
    } catch (...) {
        // An error already stopping the walk is the one reported; commit() reports its own.
        // A store that could keep nothing of the walk must not be shown as holding it.
        try {
            m_cursor.discardAndReread();
        } catch (...) {
        }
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
