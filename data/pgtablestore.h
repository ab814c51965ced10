#pragma once

#include "data/fielddef.h"
#include "data/tablestore.h"

#include <QHash>

#include <atomic>
#include <memory>
#include <optional>

class PgResult;
class PgSession;

// A table on the PostgreSQL server, shared by every seat. Rows are addressed by a hidden row
// number; each row carries a version, so that a seat never overwrites a row another seat
// changed or deleted since it read it. The recipients' print marks are the seat's own, kept
// in a table of marks by seat and joined in as if they were columns of the row.
class PgTableStore : public TableStore
{
public:
    PgTableStore(std::shared_ptr<PgSession> session, const TableDef& definition,
                 const QString& seat);

    // The session the table's writes go through: what else joins their transactions.
    const std::shared_ptr<PgSession>& session() const { return m_session; }

    void open() override;
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    QStringList columns() const override { return m_columns; }
    QList<IndexDef> indexes() const override { return m_def.indexes; }

    // In the server's order, not the rows' numbers: the cursor orders what it loads.
    void loadAll(const RowSink& sink) override;
    bool readsInOrder() const override;
    std::unique_ptr<RowReader> readInOrder(const QList<int>& textColumns, bool descending) override;
    qint64 insert(const QStringList& columns, const QVariantList& values) override;
    qint64 insertKeyed(const QStringList& columns, QVariantList& values, int keyPosition) override;
    void update(qint64 rowId, const QStringList& columns, const QVariantList& values) override;
    void remove(qint64 rowId) override;
    void removeWithDetail(qint64 rowId, TableStore& detail, const QString& detailColumn,
                          const QVariant& value) override;
    qint64 maxOf(const QString& column) override;
    bool changedUnderneath() override;
    std::optional<Changes> loadChanges(qint64 held, const RowSink& changed) override;
    void beginBatch() override;
    void commitBatch() override;
    void rollbackBatch() override;

private:
    // Runs work in a transaction of its own, or in the batch's when one is open.
    template <typename Work> auto inTransaction(Work work);
    qint64 insertRow(const QStringList& columns, const QVariantList& values, int keyPosition,
                     QVariantList* given);
    void writeMarks(qint64 key, const QStringList& columns, const QVariantList& values);
    void flushMarks();
    void flushInserts();
    qint64 nextRowId();
    void endBatch();
    qint64 keyOf(qint64 rowId);
    void removeRow(qint64 rowId);
    [[noreturn]] void changedElsewhere() const;
    bool isMark(const QString& column) const;
    // A column's name as the server's statements write it, made once per column.
    const QString& quotedColumn(const QString& column);
    qint64 changeCount();
    qint64 lockChanges();
    void noteOwnWrites(qint64 before);
    // The rows as the seat sees them, with its own marks; `where` picks some, an empty
    // `order` leaves them in the server's order.
    QString selectRows(const QString& where, QVariantList* values,
                       const QString& order = QStringLiteral("t.rowid")) const;
    // A column of the row as selectRows() gives it.
    QString columnValue(const QString& column) const;
    void deliver(const PgResult& result, const RowSink& sink);

    static constexpr int kLoadPage = 5000;      // rows a load fetches at a time
    static inline std::atomic<int> s_loads = 0; // names each load's cursor apart

    std::shared_ptr<PgSession> m_session;
    TableDef m_def;
    QString m_seat;
    QString m_table; // as the server names it, quoted
    bool m_hasMarks = false;
    bool m_open = false;
    mutable std::optional<bool> m_readsInOrder; // asked of the server once
    bool m_inBatch = false;
    QStringList m_columns;
    // What the seat knows of each row, by row number: the version as last read or written,
    // and a recipient's key, so that a seat's marks are written without asking.
    struct RowState
    {
        qint64 key = -1; // -1: not known, or a table without marks
        int version = -1;
    };
    QHash<qint64, RowState> m_rows;
    qint64 m_seen = -1; // the table's change count at the last load or check
    qint64 m_batchStart = 0;
    bool m_heldBack = false; // a change to a row with a pending edit is still to be told
    QHash<QString, QString> m_quotedColumns;
    int m_keyColumn = -1;
    // A batch's marks, by the columns written, in the order written: a key written again
    // comes again, and its last values count.
    struct PendingMarks
    {
        QStringList columns;
        QList<qint64> keys;
        QVariantList values; // one per column for each key
    };
    QHash<QString, PendingMarks> m_pendingMarks;
    // A batch's new rows, by the columns written: the row number, then the values.
    struct PendingInserts
    {
        QStringList columns; // as the server names them
        QVariantList values;
    };
    QHash<QString, PendingInserts> m_pendingInserts;
    QList<qint64> m_rowIds;    // row numbers taken from the server, not yet given
    bool m_keysLocked = false; // the batch holds the lock of the key rule
    qint64 m_keyMax = -1;      // the largest key under that lock, -1 until known
};
