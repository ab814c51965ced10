#pragma once

#include "data/fielddef.h"
#include "data/sqlitestatement.h"
#include "data/tablestore.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <map>
#include <memory>
#include <vector>

// A table kept in its own SQLite file. Each store has a connection of its own; every
// write is a committed transaction (the file is in WAL mode, so a commit survives a killed
// process without an fsync per row).
class SqliteTableStore : public TableStore
{
public:
    SqliteTableStore(const QString& folder, const QString& fileName, const QString& tableName);
    ~SqliteTableStore() override;

    void open() override;
    void close() override;
    bool isOpen() const override { return m_open; }

    QStringList columns() const override { return m_columns; }
    QList<IndexDef> indexes() const override { return m_indexes; }

    void loadAll(const RowSink& sink) override;
    bool readsInOrder() const override { return true; }
    std::unique_ptr<RowReader> readInOrder(const QList<int>& textColumns, bool descending) override;
    qint64 insert(const QStringList& columns, const QVariantList& values) override;
    qint64 insertKeyed(const QStringList& columns, QVariantList& values, int keyPosition) override;
    void update(qint64 rowId, const QStringList& columns, const QVariantList& values) override;
    void remove(qint64 rowId) override;
    void removeWithDetail(qint64 rowId, TableStore& detail, const QString& detailColumn,
                          const QVariant& value) override;
    QString tableName() const { return m_table; }
    qint64 maxOf(const QString& column) override;
    bool changedUnderneath() override;
    void beginBatch() override;
    void commitBatch() override;
    void rollbackBatch() override;
    bool inBatch() const { return m_inBatch; }

    QString filePath() const { return m_path; }
    QSqlDatabase database() const;

    // Finds a file in a folder without regard to letter case; empty when there is none.
    static QString findFile(const QString& folder, const QString& fileName);

private:
    QSqlQuery& prepared(const QString& sql);
    enum class Write
    {
        Insert,
        Update
    };
    SqliteStatement& writeStatement(Write kind, const QStringList& columns);
    void exec(QSqlQuery& query, const QString& what);
    [[noreturn]] void fail(const QString& what, const QString& detail) const;
    qint64 dataVersion();
    void noteOwnWrite();
    void releaseBatchCache();
    void readSchema();
    void noteBatchValues(const QStringList& columns, const QVariantList& values, bool updated);
    enum class BatchCache
    {
        Large,
        Small
    };
    void setBatchCache(BatchCache size);
    void noteBatchUpdateOrder(qint64 rowId);
    void noteBatchWriteElsewhere();

    // Within a batch no other writer can store, so a column's largest value is read once and
    // then followed through the batch's own writes instead of being asked for on every row.
    struct BatchMax
    {
        QString column;
        qint64 value;
    };
    std::vector<BatchMax> m_batchMax;
    // The batch's updates so far: the last row id and how many came in a row in file order.
    qint64 m_lastUpdated = -1;
    int m_updatesInOrder = 0;
    BatchCache m_batchCache = BatchCache::Large;

    QString m_folder, m_fileName, m_table, m_path;
    QString m_connection;
    bool m_open = false;
    bool m_inBatch = false;
    QStringList m_columns;
    QList<IndexDef> m_indexes;
    std::map<QString, std::unique_ptr<QSqlQuery>> m_statements;
    // Row writes by their columns, run on the library's own handle.
    sqlite3* m_handle = nullptr;
    std::map<QStringList, std::unique_ptr<SqliteStatement>> m_inserts, m_updates;
    // The statement of the last write of each kind with the list of columns it was asked
    // for: a walk passes the same list for every row, found again without comparing names.
    struct LastWrite
    {
        QStringList columns;
        SqliteStatement* statement = nullptr;
    };
    LastWrite m_lastInsert, m_lastUpdate;
    qint64 m_dataVersion = -1;

    // Size and change time of the write-ahead log (or the file): a cheap first look
    // before asking SQLite whether another writer committed.
    struct FileStamp
    {
        qint64 size = -1, modified = -1, inode = -1;
        bool operator==(const FileStamp&) const = default;
    };
    FileStamp fileStamp() const;
    FileStamp m_stamp;
    QByteArray m_pathBytes, m_walPathBytes;
};
