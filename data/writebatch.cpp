#include "data/writebatch.h"

#include "data/cursor.h"
#include "data/dataerror.h"
#include "data/tablestore.h"

WriteBatch::WriteBatch(Cursor& cursor) : m_store(cursor.store())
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
    try {
        m_store->commitBatch();
    } catch (...) {
        // An error already stopping the walk is the one reported; commit() reports its own.
    }
}

void WriteBatch::checkpoint()
{
    commit();
    m_store->beginBatch();
    m_open = true;
}

void WriteBatch::commit()
{
    if (!m_open)
        return;
    m_open = false;
    m_store->commitBatch();
}
