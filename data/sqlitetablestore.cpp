#include "data/sqlitetablestore.h"

#include "data/collation.h"
#include "data/dataerror.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>

#include <malloc.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <memory>

namespace {

// SQLite counts the memory it takes under a lock of the whole library, on every one of the
// fifty or so allocations a row with its indexes makes; the program never reads that count.
// The count can only be turned off before the library starts, so this runs as the program
// loads, before any connection (a library started earlier keeps counting).
[[maybe_unused]] const bool kMemoryCountOff =
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;

QString quoted(const QString& name)
{
    QString escaped = name;
    escaped.replace(u'"', QStringLiteral("\"\""));
    return u'"' + escaped + u'"';
}

QString nextConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("marvento-store-%1").arg(counter.fetchAndAddRelaxed(1));
}

// A column of the current row as the table layer reads values: whole numbers as qlonglong,
// texts as QString (a NULL as a null QString), pictures as QByteArray.
QVariant columnValue(sqlite3_stmt* statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(statement, column));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(statement, column)),
                                   sqlite3_column_bytes(statement, column)));
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    default: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(statement, column)));
    }
    }
}

// The statement's current row, read in place.
class StatementRow : public TableStore::LoadedRow
{
public:
    explicit StatementRow(sqlite3_stmt* statement) : m_statement(statement) {}
    QVariant value(int column) const override { return columnValue(m_statement, column + 1); }
    bool utf8Text(int column, QByteArrayView* text) const override
    {
        // Through the column's value: each sqlite3_column_*() call takes the connection's
        // lock, three of them for every text of every row at start. The value is read here,
        // on the thread that steps the statement, before the next step.
        sqlite3_value* value = sqlite3_column_value(m_statement, column + 1);
        if (sqlite3_value_type(value) != SQLITE_TEXT)
            return false;
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
        *text = QByteArrayView(bytes, sqlite3_value_bytes(value));
        return true;
    }

private:
    sqlite3_stmt* m_statement;
};

// The name under which texts are compared as a cursor compares them.
constexpr char kCollation[] = "MARVENTO_COLLATED";

int compareForSqlite(void*, int sizeA, const void* a, int sizeB, const void* b)
{
    return compareCollated(QStringView(static_cast<const char16_t*>(a), sizeA / 2),
                           QStringView(static_cast<const char16_t*>(b), sizeB / 2));
}

// The same order for texts stored as UTF-8, as files are: compared as they are, where SQLite
// would copy both to the heap as UTF-16 for every comparison of a sort.
int compareUtf8ForSqlite(void*, int sizeA, const void* a, int sizeB, const void* b)
{
    return compareCollatedUtf8(QByteArrayView(static_cast<const char*>(a), sizeA),
                               QByteArrayView(static_cast<const char*>(b), sizeB));
}

// A statement stepped by its reader; SQLite sorts beyond its cache in temporary files, so
// the memory a walk takes does not grow with the table.
class StatementReader : public TableStore::RowReader
{
public:
    explicit StatementReader(sqlite3_stmt* statement) : m_statement(statement), m_row(statement) {}
    ~StatementReader() override { sqlite3_finalize(m_statement); }
    StatementReader(const StatementReader&) = delete;
    StatementReader& operator=(const StatementReader&) = delete;

    bool next() override
    {
        const int step = sqlite3_step(m_statement);
        if (step == SQLITE_ROW)
            return true;
        if (step != SQLITE_DONE)
            throw DataError(
                QStringLiteral("Ошибка чтения таблицы: %1")
                    .arg(QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(m_statement)))));
        return false;
    }
    qint64 rowId() const override { return sqlite3_column_int64(m_statement, 0); }
    const TableStore::LoadedRow& row() const override { return m_row; }

private:
    sqlite3_stmt* m_statement;
    StatementRow m_row;
};

} // namespace

SqliteTableStore::SqliteTableStore(const QString& folder, const QString& fileName,
                                   const QString& tableName)
    : m_folder(folder), m_fileName(fileName), m_table(tableName), m_connection(nextConnectionName())
{}

SqliteTableStore::~SqliteTableStore()
{
    close();
}

QString SqliteTableStore::findFile(const QString& folder, const QString& fileName)
{
    const QDir dir(folder);
    if (dir.exists(fileName))
        return dir.filePath(fileName);
    const QStringList entries = dir.entryList(QDir::Files);
    for (const QString& entry : entries) {
        if (entry.compare(fileName, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    }
    return {};
}

QSqlDatabase SqliteTableStore::database() const
{
    return QSqlDatabase::database(m_connection, false);
}

void SqliteTableStore::fail(const QString& what, const QString& detail) const
{
    throw DataError(
        QStringLiteral("Таблица %1 (%2): %3. %4").arg(m_table, m_fileName, what, detail).trimmed());
}

void SqliteTableStore::open()
{
    if (m_open)
        return;
    // Opening a missing file would create an empty database; the program never makes tables.
    m_path = findFile(m_folder, m_fileName);
    if (m_path.isEmpty() || !QFileInfo(m_path).isFile())
        fail(QStringLiteral("файл не найден"), QDir(m_folder).filePath(m_fileName));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        db.setDatabaseName(m_path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=3000"));
        if (!db.open()) {
            const QString detail = db.lastError().text();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_connection);
            fail(QStringLiteral("не удалось открыть"), detail);
        }
    }
    {
        const QVariant handle = database().driver()->handle();
        m_handle = handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0
                       ? *static_cast<sqlite3* const*>(handle.constData())
                       : nullptr;
    }
    m_open = true;
    if (!m_handle) {
        close();
        fail(QStringLiteral("не удалось открыть"), QStringLiteral("нет соединения с файлом"));
    }
    if (sqlite3_create_collation_v2(m_handle, kCollation, SQLITE_UTF16_ALIGNED, nullptr,
                                    compareForSqlite, nullptr) != SQLITE_OK ||
        sqlite3_create_collation_v2(m_handle, kCollation, SQLITE_UTF8, nullptr,
                                    compareUtf8ForSqlite, nullptr) != SQLITE_OK) {
        const QString detail = QString::fromUtf8(sqlite3_errmsg(m_handle));
        close();
        fail(QStringLiteral("не удалось открыть"), detail);
    }
    m_pathBytes = QFile::encodeName(m_path);
    m_walPathBytes = m_pathBytes + QByteArrayLiteral("-wal");
    try {
        QSqlQuery pragma(database());
        // A commit in WAL mode with NORMAL sync is durable against a killed process.
        pragma.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
        // A single write needs few pages; the reading at start goes through every page
        // once and must not leave a copy of the table in memory. Bulk walks take a larger
        // cache for their length (beginBatch).
        pragma.exec(QStringLiteral("PRAGMA cache_size=-2000"));
        readSchema();
        pragma.exec(QStringLiteral("PRAGMA wal_autocheckpoint=8192"));
        pragma.exec(QStringLiteral("PRAGMA journal_size_limit=33554432"));
        m_dataVersion = dataVersion();
        m_stamp = fileStamp();
    } catch (...) {
        close();
        throw;
    }
}

void SqliteTableStore::readSchema()
{
    m_columns.clear();
    m_indexes.clear();
    QSqlQuery q(database());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("PRAGMA table_info(%1)").arg(quoted(m_table))))
        fail(QStringLiteral("файл повреждён"), q.lastError().text());
    while (q.next())
        m_columns.append(q.value(1).toString());
    if (m_columns.isEmpty())
        fail(QStringLiteral("таблица не найдена в файле"), m_path);

    QSqlQuery list(database());
    list.setForwardOnly(true);
    if (!list.exec(QStringLiteral("PRAGMA index_list(%1)").arg(quoted(m_table))))
        fail(QStringLiteral("файл повреждён"), list.lastError().text());
    QStringList names;
    while (list.next())
        names.append(list.value(1).toString());
    for (const QString& name : names) {
        if (name.startsWith(QLatin1String("sqlite_")))
            continue;
        QSqlQuery info(database());
        info.setForwardOnly(true);
        if (!info.exec(QStringLiteral("PRAGMA index_xinfo(%1)").arg(quoted(name))))
            fail(QStringLiteral("файл повреждён"), info.lastError().text());
        IndexDef index;
        index.name = name;
        while (info.next()) {
            if (info.value(5).toInt() != 1) // auxiliary rowid column
                continue;
            index.fields.append(info.value(2).toString());
            index.descending = info.value(3).toInt() == 1;
        }
        m_indexes.append(index);
    }
}

void SqliteTableStore::close()
{
    if (!m_open)
        return;
    if (m_inBatch) {
        m_inBatch = false;
        for (auto& statement : m_statements)
            statement.second->finish();
        QSqlQuery commit(database());
        commit.exec(QStringLiteral("COMMIT")); // closing keeps what was written
    }
    m_statements.clear();
    m_lastInsert = {};
    m_lastUpdate = {};
    m_inserts.clear();
    m_updates.clear();
    m_handle = nullptr;
    {
        QSqlDatabase db = database();
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
    m_open = false;
}

QSqlQuery& SqliteTableStore::prepared(const QString& sql)
{
    auto it = m_statements.find(sql);
    if (it == m_statements.end()) {
        auto query = std::make_unique<QSqlQuery>(database());
        if (!query->prepare(sql))
            fail(QStringLiteral("ошибка запроса"), query->lastError().text());
        it = m_statements.emplace(sql, std::move(query)).first;
    }
    return *it->second;
}

void SqliteTableStore::exec(QSqlQuery& query, const QString& what)
{
    if (!query.exec())
        fail(what, query.lastError().text());
}

void SqliteTableStore::loadAll(const RowSink& sink)
{
    if (!m_open)
        fail(QStringLiteral("таблица закрыта"), {});
    QStringList cols;
    for (const QString& c : std::as_const(m_columns))
        cols.append(quoted(c));
    const QByteArray sql = QStringLiteral("SELECT rowid, %1 FROM %2 ORDER BY rowid")
                               .arg(cols.join(u','), quoted(m_table))
                               .toUtf8();
    // Every row of the table is read at start: straight from the library's statement, each
    // value read in place by the sink, rather than through a cached copy of every value.
    sqlite3* db = m_handle;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &statement, nullptr) != SQLITE_OK)
        fail(QStringLiteral("ошибка чтения"), QString::fromUtf8(sqlite3_errmsg(db)));
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> owner(statement, sqlite3_finalize);
    const StatementRow row(statement);
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW)
        sink(sqlite3_column_int64(statement, 0), row);
    if (step != SQLITE_DONE)
        fail(QStringLiteral("ошибка чтения"), QString::fromUtf8(sqlite3_errmsg(db)));
    m_dataVersion = dataVersion();
    m_stamp = fileStamp();
}

std::unique_ptr<TableStore::RowReader> SqliteTableStore::readInOrder(const QList<int>& textColumns,
                                                                     bool descending)
{
    if (!m_open)
        fail(QStringLiteral("таблица закрыта"), {});
    QStringList cols, order;
    for (const QString& c : std::as_const(m_columns))
        cols.append(quoted(c));
    for (int column : textColumns)
        order.append(QStringLiteral("CAST(COALESCE(%1,'') AS TEXT) COLLATE %2%3")
                         .arg(quoted(m_columns.at(column)), QLatin1String(kCollation),
                              descending ? QStringLiteral(" DESC") : QString()));
    order.append(QStringLiteral("rowid"));
    const QByteArray sql = QStringLiteral("SELECT rowid, %1 FROM %2 ORDER BY %3")
                               .arg(cols.join(u','), quoted(m_table), order.join(u','))
                               .toUtf8();
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(m_handle, sql.constData(), int(sql.size()), &statement, nullptr) !=
        SQLITE_OK) {
        sqlite3_finalize(statement);
        fail(QStringLiteral("ошибка чтения"), QString::fromUtf8(sqlite3_errmsg(m_handle)));
    }
    return std::make_unique<StatementReader>(statement);
}

qint64 SqliteTableStore::insert(const QStringList& columns, const QVariantList& values)
{
    SqliteStatement& statement = writeStatement(Write::Insert, columns);
    if (!statement.run(values))
        fail(QStringLiteral("не удалось добавить запись"), statement.error());
    noteOwnWrite();
    noteBatchValues(columns, values, false);
    noteBatchWriteElsewhere();
    return sqlite3_last_insert_rowid(m_handle);
}

SqliteStatement& SqliteTableStore::writeStatement(Write kind, const QStringList& columns)
{
    if (!m_open)
        fail(QStringLiteral("таблица закрыта"), {});
    LastWrite& last = kind == Write::Insert ? m_lastInsert : m_lastUpdate;
    // A list sharing the data of the one kept holds the same names: shared data is never
    // changed in place, and the kept copy keeps it alive.
    if (last.statement && columns.constData() == last.columns.constData() &&
        columns.size() == last.columns.size())
        return *last.statement;
    auto& cache = kind == Write::Insert ? m_inserts : m_updates;
    auto it = cache.find(columns);
    if (it == cache.end()) {
        QStringList names, marks;
        for (const QString& c : columns) {
            names.append(kind == Write::Insert ? quoted(c) : quoted(c) + QStringLiteral("=?"));
            marks.append(QStringLiteral("?"));
        }
        const QString sql = kind == Write::Insert
                                ? QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                      .arg(quoted(m_table), names.join(u','), marks.join(u','))
                                : QStringLiteral("UPDATE %1 SET %2 WHERE rowid=?")
                                      .arg(quoted(m_table), names.join(u','));
        auto statement = std::make_unique<SqliteStatement>(m_handle, sql);
        if (!statement->isValid())
            fail(QStringLiteral("ошибка запроса"), statement->error());
        it = cache.emplace(columns, std::move(statement)).first;
    }
    last = {columns, it->second.get()};
    return *it->second;
}

qint64 SqliteTableStore::insertKeyed(const QStringList& columns, QVariantList& values,
                                     int keyPosition)
{
    if (m_inBatch) {
        values[keyPosition] = maxOf(columns.at(keyPosition)) + 1;
        return insert(columns, values);
    }
    // IMMEDIATE takes the write lock before the key is read: no other writer can store the
    // same key between the read and the insert.
    exec(prepared(QStringLiteral("BEGIN IMMEDIATE")), QStringLiteral("не удалось начать запись"));
    try {
        values[keyPosition] = maxOf(columns.at(keyPosition)) + 1;
        const qint64 rowId = insert(columns, values);
        exec(prepared(QStringLiteral("COMMIT")), QStringLiteral("не удалось добавить запись"));
        m_stamp = fileStamp();
        return rowId;
    } catch (...) {
        QSqlQuery rollback(database());
        rollback.exec(QStringLiteral("ROLLBACK"));
        m_stamp = fileStamp();
        throw;
    }
}

void SqliteTableStore::update(qint64 rowId, const QStringList& columns, const QVariantList& values)
{
    SqliteStatement& statement = writeStatement(Write::Update, columns);
    QVariantList bound = values;
    bound.append(rowId);
    if (!statement.run(bound))
        fail(QStringLiteral("не удалось сохранить запись"), statement.error());
    noteOwnWrite();
    noteBatchValues(columns, values, true);
    noteBatchUpdateOrder(rowId);
}

void SqliteTableStore::remove(qint64 rowId)
{
    QSqlQuery& q = prepared(QStringLiteral("DELETE FROM %1 WHERE rowid=?").arg(quoted(m_table)));
    q.bindValue(0, rowId);
    exec(q, QStringLiteral("не удалось удалить запись"));
    noteOwnWrite();
    m_batchMax.clear(); // the largest value may have gone
    noteBatchWriteElsewhere();
}

void SqliteTableStore::removeWithDetail(qint64 rowId, TableStore& detail,
                                        const QString& detailColumn, const QVariant& value)
{
    auto* other = dynamic_cast<SqliteTableStore*>(&detail);
    if (!m_open || !other || !other->isOpen())
        fail(QStringLiteral("таблица закрыта"), {});
    // Attaching the detail file needs a connection outside any transaction.
    if (m_inBatch)
        fail(QStringLiteral("удаление с журналом невозможно во время пакетной записи"), {});
    if (!other->columns().contains(detailColumn, Qt::CaseInsensitive))
        fail(QStringLiteral("поле не найдено"), detailColumn);
    // The two tables live in two files: attach the detail file so that one transaction
    // covers both deletions.
    QSqlDatabase db = database();
    QSqlQuery attach(db);
    attach.prepare(QStringLiteral("ATTACH DATABASE ? AS detaildb"));
    attach.addBindValue(other->filePath());
    exec(attach, QStringLiteral("не удалось открыть журнал"));
    QString error;
    if (!db.transaction()) {
        error = db.lastError().text();
    } else {
        QSqlQuery del(db);
        bool ok = del.prepare(QStringLiteral("DELETE FROM detaildb.%1 WHERE %2=?")
                                  .arg(quoted(other->tableName()), quoted(detailColumn)));
        del.addBindValue(value);
        ok = ok && del.exec();
        QSqlQuery own(db);
        ok = ok && own.prepare(QStringLiteral("DELETE FROM %1 WHERE rowid=?").arg(quoted(m_table)));
        own.addBindValue(rowId);
        ok = ok && own.exec();
        if (!ok) {
            error = del.lastError().isValid() ? del.lastError().text() : own.lastError().text();
            db.rollback();
        } else if (!db.commit()) {
            error = db.lastError().text();
            db.rollback();
        }
    }
    QSqlQuery detach(db);
    detach.exec(QStringLiteral("DETACH DATABASE detaildb"));
    m_stamp = fileStamp();
    if (!error.isEmpty())
        fail(QStringLiteral("не удалось удалить запись"), error);
}

qint64 SqliteTableStore::maxOf(const QString& column)
{
    if (!m_open)
        fail(QStringLiteral("таблица закрыта"), {});
    // The column is a name of the table's own declared columns, never outside text.
    if (!m_columns.contains(column, Qt::CaseInsensitive))
        fail(QStringLiteral("поле не найдено"), column);
    if (m_inBatch) {
        for (const BatchMax& known : m_batchMax)
            if (known.column.compare(column, Qt::CaseInsensitive) == 0)
                return known.value;
    }
    QSqlQuery& q = prepared(QStringLiteral("SELECT MAX(%1) AS MAXInt FROM %2 %3")
                                .arg(quoted(column), quoted(m_table), quoted(m_table + u'_')));
    exec(q, QStringLiteral("ошибка запроса ключа"));
    qint64 result = 0;
    if (q.next())
        result = q.value(0).toLongLong(); // NULL for an empty table reads as 0
    q.finish();
    if (m_inBatch)
        m_batchMax.push_back({column, result});
    return result;
}

void SqliteTableStore::beginBatch()
{
    if (!m_open)
        fail(QStringLiteral("таблица закрыта"), {});
    if (m_inBatch)
        fail(QStringLiteral("пакетная запись уже начата"), {});
    // IMMEDIATE takes the write lock now, so a busy file fails here rather than mid-walk.
    exec(prepared(QStringLiteral("BEGIN IMMEDIATE")), QStringLiteral("не удалось начать запись"));
    m_inBatch = true;
    m_batchMax.clear();
    m_lastUpdated = -1;
    m_updatesInOrder = 0;
    // A bulk walk touches every index of the table: hold all their pages, so that the
    // batch neither re-reads them nor spills half-written pages to the log. The cache
    // only grows as pages are used, and is given back when the batch ends.
    setBatchCache(BatchCache::Large);
}

void SqliteTableStore::setBatchCache(BatchCache size)
{
    m_batchCache = size;
    QSqlQuery(database())
        .exec(size == BatchCache::Large ? QStringLiteral("PRAGMA cache_size=-131072")
                                        : QStringLiteral("PRAGMA cache_size=-2000"));
}

void SqliteTableStore::noteBatchWriteElsewhere()
{
    // Rows added or removed change every index of the table, at places no order of the walk
    // foretells: their pages want the large cache.
    m_updatesInOrder = 0;
    if (m_inBatch && m_batchCache == BatchCache::Small)
        setBatchCache(BatchCache::Large);
}

void SqliteTableStore::noteBatchUpdateOrder(qint64 rowId)
{
    if (!m_inBatch)
        return;
    // Rows updated in the order the file keeps them dirty its pages one after another, each
    // page done with once the walk has passed it: a small cache writes each page to the log
    // once, where the large one would hold every page of the table until the commit. A walk
    // that turns back gets the large cache again.
    constexpr int kInOrderRun = 64;
    const bool inOrder = rowId > m_lastUpdated;
    m_lastUpdated = rowId;
    m_updatesInOrder = inOrder ? m_updatesInOrder + 1 : 0;
    if (m_updatesInOrder == kInOrderRun && m_batchCache == BatchCache::Large)
        setBatchCache(BatchCache::Small);
    else if (!inOrder && m_batchCache == BatchCache::Small)
        setBatchCache(BatchCache::Large);
}

void SqliteTableStore::commitBatch()
{
    if (!m_inBatch)
        return;
    m_inBatch = false;
    QSqlQuery& commit = prepared(QStringLiteral("COMMIT"));
    if (!commit.exec()) {
        const QString detail = commit.lastError().text();
        QSqlQuery rollback(database());
        rollback.exec(QStringLiteral("ROLLBACK"));
        // The cursor holds rows the file does not: make its next refresh re-read the file.
        m_stamp = {};
        m_dataVersion = -1;
        releaseBatchCache();
        fail(QStringLiteral("не удалось сохранить записи"), detail);
    }
    m_stamp = fileStamp();
    releaseBatchCache();
}

void SqliteTableStore::rollbackBatch()
{
    if (!m_inBatch)
        return;
    m_inBatch = false;
    for (auto& statement : m_statements)
        statement.second->finish();
    QSqlQuery rollback(database());
    rollback.exec(QStringLiteral("ROLLBACK"));
    m_stamp = fileStamp();
    releaseBatchCache();
}

void SqliteTableStore::noteOwnWrite()
{
    // A batch takes the stamp once when it ends: a stat per row would cost more than the
    // row's write.
    if (!m_inBatch)
        m_stamp = fileStamp();
}

void SqliteTableStore::noteBatchValues(const QStringList& columns, const QVariantList& values,
                                       bool updated)
{
    if (m_batchMax.empty())
        return;
    for (auto known = m_batchMax.begin(); known != m_batchMax.end();) {
        qsizetype at = 0;
        while (at < columns.size() && columns.at(at).compare(known->column, Qt::CaseInsensitive))
            ++at;
        // Only a whole number inserted into the column is followed. Anything else is asked
        // of the file again: an overwritten value, text, a fraction, or a column left out or
        // NULL, which the table may number itself.
        bool keep = false;
        if (!updated && at < values.size()) {
            const QVariant& value = values.at(at);
            const int type = value.typeId();
            if (type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt ||
                type == QMetaType::Short) {
                known->value = std::max(known->value, value.toLongLong());
                keep = true;
            }
        }
        known = keep ? known + 1 : m_batchMax.erase(known);
    }
}

void SqliteTableStore::releaseBatchCache()
{
    m_batchMax.clear();
    // The walk's pages go back, so a large table does not keep its whole file in memory.
    QSqlQuery pragma(database());
    pragma.exec(QStringLiteral("PRAGMA cache_size=-2000"));
    pragma.exec(QStringLiteral("PRAGMA shrink_memory"));
    // The pages were freed among the rows' memory, where the heap does not give them back
    // to the system by itself.
    malloc_trim(0);
}

qint64 SqliteTableStore::dataVersion()
{
    QSqlQuery& q = prepared(QStringLiteral("PRAGMA data_version"));
    exec(q, QStringLiteral("ошибка чтения"));
    const qint64 version = q.next() ? q.value(0).toLongLong() : -1;
    q.finish();
    return version;
}

SqliteTableStore::FileStamp SqliteTableStore::fileStamp() const
{
    // In WAL mode every commit, ours or another writer's, lands in the log first, so the
    // log alone tells whether anything was written; without a log, the file itself does.
    FileStamp stamp;
    struct stat st;
    if (::stat(m_walPathBytes.constData(), &st) == 0 || ::stat(m_pathBytes.constData(), &st) == 0) {
        stamp.size = st.st_size;
        stamp.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        stamp.inode = qint64(st.st_ino);
    }
    return stamp;
}

bool SqliteTableStore::changedUnderneath()
{
    // While a batch holds the write lock no other writer can commit.
    if (!m_open || m_inBatch)
        return false;
    const FileStamp stamp = fileStamp();
    if (stamp == m_stamp)
        return false; // nobody wrote either file since we last looked
    m_stamp = stamp;
    const qint64 version = dataVersion();
    const bool changed = version != m_dataVersion;
    m_dataVersion = version;
    return changed;
}
