#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

struct IndexDef;

// The narrow storage interface a cursor works through: one table, rows addressed by a
// storage row id. Every write is committed when the call returns. All failures throw
// DataError. A server database can stand behind the same calls later.
class TableStore
{
public:
    virtual ~TableStore() = default;

    virtual void open() = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // Column names of the stored table, as the file declares them.
    virtual QStringList columns() const = 0;
    // Named indexes the file carries.
    virtual QList<IndexDef> indexes() const = 0;

    // One row as it is read, valid while the sink runs; columns follow `columns` order.
    class LoadedRow
    {
    public:
        virtual ~LoadedRow() = default;
        virtual QVariant value(int column) const = 0;
        // A text value's UTF-8 bytes in place; false for a value that is not a text.
        virtual bool utf8Text(int column, QByteArrayView* text) const = 0;
    };
    // Rows in primary order.
    using RowSink = std::function<void(qint64 rowId, const LoadedRow& row)>;
    virtual void loadAll(const RowSink& sink) = 0;

    // Rows read one at a time, for a walk over a table too large to hold. Valid while the
    // store stays open.
    class RowReader
    {
    public:
        virtual ~RowReader() = default;
        // Steps to the next row; false at the end.
        virtual bool next() = 0;
        virtual qint64 rowId() const = 0;
        // The current row, valid until the next step.
        virtual const LoadedRow& row() const = 0;
    };
    // Whether readInOrder() is available; a store without it only loads every row.
    virtual bool readsInOrder() const { return false; }
    // Every row, ordered by the text columns given (in the collated order of compareCollated,
    // a null as an empty text; descending when asked) and then by row id ascending, as a
    // cursor orders the rows it holds. Only for a store that readsInOrder().
    virtual std::unique_ptr<RowReader> readInOrder(const QList<int>& textColumns, bool descending)
    {
        Q_UNUSED(textColumns);
        Q_UNUSED(descending);
        return nullptr;
    }

    virtual qint64 insert(const QStringList& columns, const QVariantList& values) = 0;
    // Inserts a row whose key column (values[keyPosition]) is the largest stored key plus one,
    // read in the same transaction that stores the row, so two writers never get the same
    // key. Writes the key given into values[keyPosition]. A store that cannot do both in one
    // transaction reads the key just before the insert.
    virtual qint64 insertKeyed(const QStringList& columns, QVariantList& values, int keyPosition)
    {
        values[keyPosition] = maxOf(columns.at(keyPosition)) + 1;
        return insert(columns, values);
    }
    virtual void update(qint64 rowId, const QStringList& columns, const QVariantList& values) = 0;
    virtual void remove(qint64 rowId) = 0;
    // Removes a row and, in the same transaction, every row of `detail` whose `detailColumn`
    // equals `value`: both go, or neither does.
    virtual void removeWithDetail(qint64 rowId, TableStore& detail, const QString& detailColumn,
                                  const QVariant& value) = 0;

    // Largest stored value of an integer column; 0 when the table is empty.
    virtual qint64 maxOf(const QString& column) = 0;

    // True when another writer changed the file since the last load or check.
    virtual bool changedUnderneath() = 0;

    // What other writers did since the last load or check, for a store that can tell rows
    // apart: `changed` receives each row added or changed, and the ids of the rows that went
    // are returned. The row `held` (one with a pending edit, -1 for none) is passed over and
    // keeps the version it was read at, so that storing the edit later meets the other
    // change as a conflict; heldBack then says so, and a later call reports it. Without
    // that knowledge (nullopt) the caller reads every row again.
    struct Changes
    {
        QList<qint64> removed;
        bool heldBack = false;
    };
    virtual std::optional<Changes> loadChanges(qint64 held, const RowSink& changed)
    {
        Q_UNUSED(held);
        Q_UNUSED(changed);
        return std::nullopt;
    }

    // A bulk walk's writes may share one transaction, so that it pays for one commit
    // rather than one per row. Between beginBatch() and commitBatch() each write still
    // succeeds or throws on its own and is seen at once through this store; the writes are
    // committed when commitBatch() returns. If that commit fails, the store reports
    // changedUnderneath() so that the cursor re-reads what the file really holds. Batches do
    // not nest, and removeWithDetail() is not available inside one. A store without
    // batching commits every write by itself.
    virtual void beginBatch() {}
    virtual void commitBatch() {}
    // Undoes every write since beginBatch(): the file is as it was before the batch.
    virtual void rollbackBatch() {}
};
