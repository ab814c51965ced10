#include "data/pgtablestore.h"

#include "data/dataerror.h"
#include "data/pgsession.h"
#include "data/serverschema.h"

#include <algorithm>
#include <atomic>
#include <numeric>
#include <utility>

using ServerSchema::identifier;

namespace {

QString placeholders(int from, int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list.append(QStringLiteral("$%1").arg(from + i));
    return list.join(QStringLiteral(", "));
}

// The row as the result holds it; column 0 is the row number, 1 its version.
class ResultRow : public TableStore::LoadedRow
{
public:
    ResultRow(const PgResult& result, int row) : m_result(result), m_row(row) {}
    QVariant value(int column) const override { return m_result.value(m_row, column + 2); }
    bool utf8Text(int column, QByteArrayView* text) const override
    {
        return m_result.utf8Text(m_row, column + 2, text);
    }

private:
    const PgResult& m_result;
    int m_row;
};

// The server's collation whose upper() maps case as Qt does: ICU's root locale.
constexpr char kCaseMapping[] = "und-x-icu";

// Rows read a page at a time from a cursor on the server. The cursor outlives transactions
// (WITH HOLD), so the walk never holds one open on the session that the other tables share;
// the server keeps the sorted rows, and the program holds one page.
class ServerWalk : public TableStore::RowReader
{
public:
    ServerWalk(std::shared_ptr<PgSession> session, const QString& select,
               const QVariantList& values)
        : m_session(std::move(session)), m_name(QStringLiteral("walk%1").arg(++s_walks))
    {
        m_session->exec(QStringLiteral("DECLARE %1 NO SCROLL CURSOR WITH HOLD FOR ").arg(m_name) +
                            select,
                        values);
    }
    ~ServerWalk() override
    {
        try {
            m_session->exec(QStringLiteral("CLOSE ") + m_name);
        } catch (const DataError&) {
            // A lost session has closed it already.
        }
    }
    ServerWalk(const ServerWalk&) = delete;
    ServerWalk& operator=(const ServerWalk&) = delete;

    bool next() override
    {
        if (m_page && m_row + 1 < m_page->rows()) {
            m_current.emplace(*m_page, ++m_row);
            return true;
        }
        if (m_page && m_page->rows() < kPage)
            return false;
        m_current.reset();
        m_page.emplace(
            m_session->exec(QStringLiteral("FETCH FORWARD %1 FROM %2").arg(kPage).arg(m_name)));
        m_row = 0;
        if (m_page->rows() == 0)
            return false;
        m_current.emplace(*m_page, 0);
        return true;
    }
    qint64 rowId() const override { return m_page->number(m_row, 0); }
    const TableStore::LoadedRow& row() const override { return *m_current; }

private:
    static constexpr int kPage = 1000;
    static inline std::atomic<int> s_walks = 0; // names each walk of the program apart

    std::shared_ptr<PgSession> m_session;
    QString m_name;
    std::optional<PgResult> m_page;
    std::optional<ResultRow> m_current;
    int m_row = 0;
};

} // namespace

PgTableStore::PgTableStore(std::shared_ptr<PgSession> session, const TableDef& definition,
                           const QString& seat)
    : m_session(std::move(session)), m_def(definition), m_seat(seat),
      m_table(identifier(definition.name))
{
    for (const QString& mark : ServerSchema::seatMarks())
        m_hasMarks = m_hasMarks || m_def.field(mark);
}

bool PgTableStore::isMark(const QString& column) const
{
    return m_hasMarks && ServerSchema::seatMarks().contains(column, Qt::CaseInsensitive);
}

void PgTableStore::open()
{
    m_columns.clear();
    for (const FieldDef& field : m_def.storedFields())
        m_columns.append(field.name);
    m_keyColumn = m_hasMarks ? int(m_columns.indexOf(QStringLiteral("Kod"))) : -1;
    m_open = true;
}

QString PgTableStore::columnValue(const QString& column) const
{
    if (isMark(column))
        return QStringLiteral("COALESCE(m.%1, 'False')").arg(identifier(column));
    return QStringLiteral("t.") + identifier(column);
}

QString PgTableStore::selectRows(const QString& where, QVariantList* values,
                                 const QString& order) const
{
    QStringList select;
    for (const QString& column : std::as_const(m_columns))
        select.append(columnValue(column));
    QString sql = QStringLiteral("SELECT t.rowid, t.rowversion, %1 FROM %2 t")
                      .arg(select.join(QStringLiteral(", ")), m_table);
    if (m_hasMarks) {
        values->append(m_seat);
        sql += QStringLiteral(" LEFT JOIN %1 m ON m.kod = t.kod AND m.seat = $%2")
                   .arg(identifier(ServerSchema::marksTable()))
                   .arg(values->size());
    }
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    return order.isEmpty() ? sql : sql + QStringLiteral(" ORDER BY ") + order;
}

void PgTableStore::deliver(const PgResult& result, const RowSink& sink)
{
    for (int row = 0; row < result.rows(); ++row) {
        const qint64 rowId = result.number(row, 0);
        m_rows.insert(rowId, {m_keyColumn >= 0 ? result.number(row, m_keyColumn + 2) : -1,
                              int(result.number(row, 1))});
        sink(rowId, ResultRow(result, row));
    }
}

void PgTableStore::loadAll(const RowSink& sink)
{
    flushMarks();
    QVariantList values;
    // In no order: the cursor orders its rows itself, and a server sorting a whole table of
    // wide rows by their number spills the sort to disk.
    const QString sql = selectRows(QString(), &values, QString());
    // The rows come a page at a time: the program then holds one page of the server's answer
    // beside the rows it keeps, and reuses its memory page after page, where a whole table
    // at once meant tens of megabytes fresh from the system, each page of them faulted in.
    // The counter and the rows from one snapshot, so that they agree.
    const bool own = !m_session->inTransaction();
    if (own) {
        m_session->exec(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
        // Every row is read: the plan that delivers all soonest, not the first few.
        m_session->exec(QStringLiteral("SET LOCAL cursor_tuple_fraction = 1"));
    }
    try {
        // The counter, and how many rows the server reckons the table has, for room.
        const PgResult counts = m_session->exec(
            QStringLiteral("SELECT changes, (SELECT reltuples FROM pg_class WHERE oid = "
                           "$2::regclass) FROM tablechanges WHERE name = $1"),
            {m_def.name.toLower(), m_table});
        m_seen = counts.number(0, 0);
        const double expected = counts.text(0, 1).toDouble();
        const QString name = QStringLiteral("load%1").arg(++s_loads);
        m_session->exec(QStringLiteral("DECLARE %1 NO SCROLL CURSOR FOR ").arg(name) + sql, values);
        m_rows.clear();
        m_rows.reserve(qsizetype(std::max(expected, 0.0)));
        m_heldBack = false;
        const QString fetch = QStringLiteral("FETCH FORWARD %1 FROM %2").arg(kLoadPage).arg(name);
        // The server reads the next page while the program takes in this one.
        m_session->send(fetch);
        for (;;) {
            const PgResult page = m_session->takeResult();
            const bool last = page.rows() < kLoadPage;
            if (!last)
                m_session->send(fetch);
            deliver(page, sink);
            if (last)
                break;
        }
        m_session->exec(QStringLiteral("CLOSE ") + name);
        if (own)
            m_session->exec(QStringLiteral("COMMIT"));
    } catch (...) {
        m_seen = -1; // what the seat holds is not what the server holds: read it all again
        if (own) {
            try {
                m_session->exec(QStringLiteral("ROLLBACK"));
            } catch (const DataError&) {
                // The session is gone; the first error is the one to report.
            }
        }
        throw;
    }
}

bool PgTableStore::readsInOrder() const
{
    // The walk needs the server's Unicode case mapping (ICU); a server built without it has
    // no such collation, and the cursor then loads its rows.
    if (!m_readsInOrder)
        m_readsInOrder =
            m_session
                ->exec(QStringLiteral("SELECT count(*) FROM pg_collation WHERE collname = $1"),
                       {QLatin1String(kCaseMapping)})
                .number(0, 0) > 0;
    return *m_readsInOrder;
}

std::unique_ptr<TableStore::RowReader> PgTableStore::readInOrder(const QList<int>& textColumns,
                                                                 bool descending)
{
    if (!m_open)
        throw DataError(QStringLiteral("Таблица %1 закрыта").arg(m_def.name));
    flushMarks();
    // The cursor's collation: upper case by the full Unicode mapping (as Qt's), Ё as Е, and
    // then the keys compared character by character, a null as an empty text; ties go by
    // the row number, as the cursor breaks them.
    QStringList order;
    for (const int column : textColumns)
        order.append(QStringLiteral("translate(upper(COALESCE(%1, '') COLLATE \"%2\"), 'Ё', "
                                    "'Е') COLLATE \"C\"%3")
                         .arg(columnValue(m_columns.at(column)), QLatin1String(kCaseMapping),
                              descending ? QStringLiteral(" DESC") : QString()));
    order.append(QStringLiteral("t.rowid"));
    QVariantList values;
    const QString sql = selectRows(QString(), &values, order.join(QStringLiteral(", ")));
    return std::make_unique<ServerWalk>(m_session, sql, values);
}

std::optional<TableStore::Changes> PgTableStore::loadChanges(qint64 held, const RowSink& changed)
{
    Changes changes;
    // A bulk walk of this seat holds the table; what others did is told after its commit.
    if (m_inBatch || (changeCount() == m_seen && !m_heldBack))
        return changes;
    // The counter, the versions and the rows from one snapshot, so that they agree.
    m_session->exec(QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
    try {
        const qint64 now = changeCount();
        const PgResult versions =
            m_session->exec(QStringLiteral("SELECT rowid, rowversion FROM %1").arg(m_table));
        QHash<qint64, RowState> gone = m_rows;
        QStringList wanted;
        for (int row = 0; row < versions.rows(); ++row) {
            const qint64 rowId = versions.number(row, 0);
            const int version = int(versions.number(row, 1));
            const auto known = gone.constFind(rowId);
            const bool same = known != gone.constEnd() && known->version == version;
            if (known != gone.constEnd())
                gone.erase(known);
            if (same)
                continue;
            if (rowId == held)
                changes.heldBack = true;
            else
                wanted.append(QString::number(rowId));
        }
        for (auto it = gone.cbegin(); it != gone.cend(); ++it) {
            if (it.key() == held)
                changes.heldBack = true;
            else
                changes.removed.append(it.key());
        }
        if (!wanted.isEmpty()) {
            QVariantList values{QString(u'{' + wanted.join(u',') + u'}')};
            const QString sql = selectRows(QStringLiteral("t.rowid = ANY($1::bigint[])"), &values);
            deliver(m_session->exec(sql, values), changed);
        }
        m_session->exec(QStringLiteral("COMMIT"));
        for (const qint64 rowId : std::as_const(changes.removed))
            m_rows.remove(rowId);
        m_seen = now;
        m_heldBack = changes.heldBack;
    } catch (...) {
        try {
            m_session->exec(QStringLiteral("ROLLBACK"));
        } catch (const DataError&) {
            // The session is gone; the first error is the one to report.
        }
        throw;
    }
    return changes;
}

qint64 PgTableStore::lockChanges()
{
    // Holds the table's counter until the commit: no other seat's write lands in between,
    // so what the counter says after our writes is ours alone.
    return m_session
        ->exec(QStringLiteral("SELECT changes FROM tablechanges WHERE name = $1 FOR UPDATE"),
               {m_def.name.toLower()})
        .number(0, 0);
}

void PgTableStore::noteOwnWrites(qint64 before)
{
    const qint64 after = changeCount();
    if (before == m_seen)
        m_seen = after;
}

template <typename Work> auto PgTableStore::inTransaction(Work work)
{
    if (m_inBatch)
        return work();
    m_session->exec(QStringLiteral("BEGIN"));
    try {
        const qint64 before = lockChanges();
        auto result = work();
        noteOwnWrites(before);
        m_session->exec(QStringLiteral("COMMIT"));
        return result;
    } catch (...) {
        try {
            m_session->exec(QStringLiteral("ROLLBACK"));
        } catch (const DataError&) {
            // The session is gone; the first error is the one to report.
        }
        throw;
    }
}

qint64 PgTableStore::insertRow(const QStringList& columns, const QVariantList& values,
                               int keyPosition, QVariantList* given)
{
    QStringList shared, marks;
    QVariantList sharedValues, markValues;
    int sharedKey = -1;
    for (int i = 0; i < columns.size(); ++i) {
        if (isMark(columns.at(i))) {
            marks.append(columns.at(i));
            markValues.append(values.at(i));
            continue;
        }
        if (i == keyPosition)
            sharedKey = int(shared.size());
        shared.append(quotedColumn(columns.at(i)));
        sharedValues.append(values.at(i));
    }
    const int kodAt = int(shared.indexOf(quotedColumn(QStringLiteral("Kod"))));
    // A new key has no marks yet (they go with a deleted recipient), and a seat without a
    // row of marks reads them as unset: a new row's unset marks need no row of their own.
    const bool unset = std::all_of(markValues.cbegin(), markValues.cend(), [](const QVariant& v) {
        return v.typeId() == QMetaType::QString && v.toString() == QLatin1String("False");
    });
    if (m_inBatch && (!m_hasMarks || kodAt >= 0)) {
        // A bulk walk's new rows go to the server together at its end, with row numbers
        // and keys given here: no other seat adds a key while the batch holds the lock.
        if (sharedKey >= 0) {
            const qint64 key = maxOf(m_def.keyField) + 1;
            m_keyMax = key;
            sharedValues[sharedKey] = key;
            (*given)[keyPosition] = key;
        }
        const qint64 rowId = nextRowId();
        PendingInserts& pending = m_pendingInserts[shared.join(u',')];
        pending.columns = shared;
        pending.values.append(rowId);
        pending.values += sharedValues;
        m_rows.insert(rowId, {m_hasMarks ? sharedValues.at(kodAt).toLongLong() : -1, 1});
        if (!unset)
            writeMarks(keyOf(rowId), marks, markValues);
        return rowId;
    }
    QString sql;
    if (sharedKey >= 0) {
        // The key rule: the largest key plus one, read under a lock that lets no other seat
        // insert in between, so that two seats never take the same key.
        // A batch holds the lock until its commit, so it takes it once.
        if (!m_keysLocked)
            m_session->exec(
                QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE").arg(m_table));
        m_keysLocked = m_inBatch;
        const QString key = shared.at(sharedKey);
        QStringList select;
        QVariantList bound;
        for (int i = 0; i < shared.size(); ++i) {
            if (i == sharedKey) {
                select.append(
                    QStringLiteral("(SELECT COALESCE(MAX(%1), 0) + 1 FROM %2)").arg(key, m_table));
                continue;
            }
            bound.append(sharedValues.at(i));
            select.append(QStringLiteral("$%1").arg(bound.size()));
        }
        sharedValues = bound;
        sql = QStringLiteral("INSERT INTO %1 (%2) SELECT %3 RETURNING rowid, %4")
                  .arg(m_table, shared.join(QStringLiteral(", ")),
                       select.join(QStringLiteral(", ")), key);
    } else {
        const QString kod = m_hasMarks ? QStringLiteral("kod") : QStringLiteral("0");
        sql = shared.isEmpty()
                  ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES RETURNING rowid, %2")
                        .arg(m_table, kod)
                  : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) RETURNING rowid, %4")
                        .arg(m_table, shared.join(QStringLiteral(", ")),
                             placeholders(1, int(shared.size())), kod);
    }
    const PgResult result = m_session->exec(sql, sharedValues);
    const qint64 rowId = result.number(0, 0);
    if (sharedKey >= 0) {
        (*given)[keyPosition] = result.number(0, 1);
        if (m_keysLocked)
            m_keyMax = std::max(m_keyMax, result.number(0, 1));
    }
    m_rows.insert(rowId, {m_hasMarks ? result.number(0, 1) : -1, 1});
    if (!unset)
        writeMarks(keyOf(rowId), marks, markValues);
    return rowId;
}

const QString& PgTableStore::quotedColumn(const QString& column)
{
    auto it = m_quotedColumns.constFind(column);
    if (it == m_quotedColumns.cend())
        it = m_quotedColumns.insert(column, identifier(column));
    return it.value();
}

qint64 PgTableStore::insert(const QStringList& columns, const QVariantList& values)
{
    QVariantList unused = values;
    return inTransaction([&] { return insertRow(columns, values, -1, &unused); });
}

qint64 PgTableStore::insertKeyed(const QStringList& columns, QVariantList& values, int keyPosition)
{
    return inTransaction([&] { return insertRow(columns, values, keyPosition, &values); });
}

qint64 PgTableStore::nextRowId()
{
    if (m_rowIds.isEmpty()) {
        const PgResult result = m_session->exec(
            QStringLiteral("SELECT nextval(pg_get_serial_sequence($1, 'rowid')) FROM "
                           "generate_series(1, 1000)"),
            {m_table});
        for (int row = 0; row < result.rows(); ++row)
            m_rowIds.append(result.number(row, 0));
    }
    return m_rowIds.takeFirst();
}

void PgTableStore::flushInserts()
{
    const auto groups = std::exchange(m_pendingInserts, {});
    for (const PendingInserts& group : groups) {
        // One stream of rows rather than statements of thousands of values to parse and plan;
        // a copy gives the row numbers taken here to the identity column as they are.
        m_session->copyIn(QStringLiteral("COPY %1 (rowid, %2) FROM STDIN")
                              .arg(m_table, group.columns.join(QStringLiteral(", "))),
                          group.values, int(group.columns.size()) + 1);
    }
}

qint64 PgTableStore::keyOf(qint64 rowId)
{
    const auto known = m_rows.constFind(rowId);
    if (known != m_rows.constEnd() && known->key >= 0)
        return known->key;
    flushInserts();
    const PgResult result = m_session->exec(
        QStringLiteral("SELECT kod FROM %1 WHERE rowid = $1").arg(m_table), {rowId});
    if (result.rows() == 0)
        changedElsewhere();
    return result.number(0, 0);
}

void PgTableStore::writeMarks(qint64 key, const QStringList& columns, const QVariantList& values)
{
    // A bulk walk's marks go to the server in one statement at its end.
    if (m_inBatch) {
        PendingMarks& pending = m_pendingMarks[columns.join(u',')];
        pending.columns = columns;
        pending.keys.append(key);
        pending.values += values;
        return;
    }
    QStringList names, updates;
    for (const QString& column : columns) {
        names.append(identifier(column));
        updates.append(identifier(column) + QStringLiteral(" = EXCLUDED.") + identifier(column));
    }
    QVariantList bound{m_seat, key};
    bound += values;
    // Only a recipient that exists has marks; one deleted by another seat meanwhile is told.
    const PgResult result = m_session->exec(
        QStringLiteral(
            "INSERT INTO %1 (seat, kod, %2) SELECT $1, $2::integer, %3 WHERE EXISTS "
            "(SELECT 1 FROM %5 WHERE kod = $2::integer) ON CONFLICT (seat, kod) DO UPDATE SET %4")
            .arg(identifier(ServerSchema::marksTable()), names.join(QStringLiteral(", ")),
                 placeholders(3, int(columns.size())), updates.join(QStringLiteral(", ")), m_table),
        bound);
    if (result.affected() == 0)
        changedElsewhere();
}

namespace {

// A value as an item of a server array's text, quoted.
void appendArrayItem(QString& array, const QVariant& value)
{
    if (value.isNull()) {
        array.append(QLatin1String("NULL"));
        return;
    }
    QString text = value.toString();
    text.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    array.append(u'"').append(text).append(u'"');
}

} // namespace

void PgTableStore::flushMarks()
{
    flushInserts(); // the marks' rows first
    const auto groups = std::exchange(m_pendingMarks, {});
    for (const PendingMarks& group : groups) {
        const auto width = group.columns.size();
        // The keys in order, each with the values it was given last.
        std::vector<qsizetype> order(size_t(group.keys.size()));
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(),
                         [&](qsizetype a, qsizetype b) { return group.keys[a] < group.keys[b]; });
        QString keys(u'{');
        QList<QString> columns(width, QString(u'{'));
        for (size_t i = 0; i < order.size(); ++i) {
            const qsizetype at = order[i];
            if (i + 1 < order.size() && group.keys[order[i + 1]] == group.keys[at])
                continue;
            if (keys.size() > 1) {
                keys.append(u',');
                for (QString& column : columns)
                    column.append(u',');
            }
            keys.append(QString::number(group.keys[at]));
            for (qsizetype c = 0; c < width; ++c)
                appendArrayItem(columns[c], group.values[at * width + c]);
        }
        keys.append(u'}');
        QStringList names, sets, given, unset;
        QVariantList bound{m_seat, keys};
        given.append(QStringLiteral("$2::integer[]"));
        for (qsizetype c = 0; c < width; ++c) {
            const QString name = identifier(group.columns.at(c));
            names.append(name);
            sets.append(name + QStringLiteral(" = v.") + name);
            unset.append(QStringLiteral("v.%1 IS DISTINCT FROM 'False'").arg(name));
            bound.append(columns[c].append(u'}'));
            given.append(QStringLiteral("$%1::varchar[]").arg(bound.size()));
        }
        // The rows the seat has are updated in place, which the server does at a fraction of
        // the cost of an insert that finds its row taken. A key without a row gets one, unless
        // its marks are all unset (a missing row reads as that already) or its recipient is
        // gone. The batch holds the recipients' change counter, which every writer of marks
        // and every deletion of a recipient takes first: no other session adds a row of this
        // seat or deletes a recipient until the commit, so a plain insert cannot collide, and
        // a recipient deleted before is not seen here.
        const QString marks = identifier(ServerSchema::marksTable());
        const QString columnList = names.join(QStringLiteral(", "));
        m_session->exec(
            QStringLiteral(
                "WITH v (kod, %2) AS MATERIALIZED (SELECT * FROM unnest(%3)), "
                "updated AS (UPDATE %1 m SET %4 FROM v WHERE m.seat = $1 AND m.kod = v.kod "
                "RETURNING m.kod) "
                "INSERT INTO %1 (seat, kod, %2) SELECT $1, v.* FROM v WHERE NOT EXISTS "
                "(SELECT 1 FROM updated WHERE updated.kod = v.kod) AND (%5) AND EXISTS "
                "(SELECT 1 FROM %6 k WHERE k.kod = v.kod)")
                .arg(marks, columnList, given.join(QStringLiteral(", ")),
                     sets.join(QStringLiteral(", ")), unset.join(QStringLiteral(" OR ")), m_table),
            bound);
    }
}

void PgTableStore::changedElsewhere() const
{
    throw DataError(QStringLiteral("Таблица %1: запись изменена или удалена на другом рабочем "
                                   "месте, пока она была открыта здесь. Ваше изменение не "
                                   "сохранено; на экране — запись, как она есть сейчас.")
                        .arg(m_def.name));
}

void PgTableStore::update(qint64 rowId, const QStringList& columns, const QVariantList& values)
{
    flushInserts();
    inTransaction([&] {
        QStringList sets, marks;
        QVariantList bound{rowId, QVariant()}, markValues;
        for (int i = 0; i < columns.size(); ++i) {
            if (isMark(columns.at(i))) {
                marks.append(columns.at(i));
                markValues.append(values.at(i));
                continue;
            }
            bound.append(values.at(i));
            sets.append(
                QStringLiteral("%1 = $%2").arg(identifier(columns.at(i))).arg(bound.size()));
        }
        // The seat's own marks are no other seat's business and change no version.
        if (sets.isEmpty()) {
            writeMarks(keyOf(rowId), marks, markValues);
            return 0;
        }
        // Only the version this seat read may be replaced.
        bound[1] = m_rows.value(rowId).version;
        sets.append(QStringLiteral("rowversion = rowversion + 1"));
        const PgResult result =
            m_session->exec(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = $1 AND rowversion = $2 "
                                           "RETURNING rowversion, %3")
                                .arg(m_table, sets.join(QStringLiteral(", ")),
                                     m_hasMarks ? QStringLiteral("kod") : QStringLiteral("0")),
                            bound);
        if (result.rows() == 0)
            changedElsewhere();
        m_rows.insert(rowId, {m_hasMarks ? result.number(0, 1) : -1, int(result.number(0, 0))});
        if (!marks.isEmpty())
            writeMarks(result.number(0, 1), marks, markValues);
        return 0;
    });
}

void PgTableStore::removeRow(qint64 rowId)
{
    flushInserts();
    // Only the version this seat read may go.
    const PgResult result = m_session->exec(
        QStringLiteral("DELETE FROM %1 WHERE rowid = $1 AND rowversion = $2").arg(m_table),
        {rowId, m_rows.value(rowId).version});
    if (result.affected() == 0)
        changedElsewhere();
    m_rows.remove(rowId);
}

void PgTableStore::remove(qint64 rowId)
{
    inTransaction([&] {
        removeRow(rowId);
        return 0;
    });
}

void PgTableStore::removeWithDetail(qint64 rowId, TableStore& detail, const QString& detailColumn,
                                    const QVariant& value)
{
    auto* other = dynamic_cast<PgTableStore*>(&detail);
    if (!other || other->m_session != m_session)
        throw DataError(
            QStringLiteral("Таблица %1: подчинённая таблица не на том же сервере").arg(m_def.name));
    inTransaction([&] {
        m_session->exec(QStringLiteral("DELETE FROM %1 WHERE %2 = $1")
                            .arg(other->m_table, identifier(detailColumn)),
                        {value});
        removeRow(rowId);
        return 0;
    });
}

qint64 PgTableStore::maxOf(const QString& column)
{
    // Under the batch's lock no other seat adds a key: the largest is the one last given.
    const bool key = m_keysLocked && column.compare(m_def.keyField, Qt::CaseInsensitive) == 0;
    if (key && m_keyMax >= 0)
        return m_keyMax;
    flushInserts();
    if (m_inBatch && !m_keysLocked && column.compare(m_def.keyField, Qt::CaseInsensitive) == 0) {
        m_session->exec(QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE").arg(m_table));
        m_keysLocked = true;
        return maxOf(column);
    }
    const qint64 largest = m_session
                               ->exec(QStringLiteral("SELECT COALESCE(MAX(%1), 0) FROM %2")
                                          .arg(identifier(column), m_table))
                               .number(0, 0);
    if (key)
        m_keyMax = largest;
    return largest;
}

qint64 PgTableStore::changeCount()
{
    // Every write of any seat bumps the table's counter (a trigger of the schema).
    return m_session
        ->exec(QStringLiteral("SELECT changes FROM tablechanges WHERE name = $1"),
               {m_def.name.toLower()})
        .number(0, 0);
}

bool PgTableStore::changedUnderneath()
{
    if (m_inBatch)
        return false;
    const qint64 now = changeCount();
    const bool changed = now != m_seen;
    m_seen = now;
    return changed;
}

void PgTableStore::beginBatch()
{
    m_session->exec(QStringLiteral("BEGIN"));
    m_batchStart = lockChanges();
    m_inBatch = true;
}

void PgTableStore::endBatch()
{
    m_inBatch = false;
    m_keysLocked = false;
    m_keyMax = -1;
    m_pendingMarks.clear();
    m_pendingInserts.clear();
}

void PgTableStore::commitBatch()
{
    try {
        if (!m_session->transactionFailed())
            flushMarks();
        endBatch();
        // A statement that failed spoilt the whole transaction: none of the walk's writes
        // can be kept, and the server would take COMMIT as a rollback without a word.
        if (m_session->transactionFailed()) {
            m_session->exec(QStringLiteral("ROLLBACK"));
            throw DataError(QStringLiteral("Таблица %1: изменения не сохранены, ни одно "
                                           "(%2): при записи произошла ошибка.")
                                .arg(m_def.name, m_session->where()));
        }
        noteOwnWrites(m_batchStart);
        m_session->exec(QStringLiteral("COMMIT"));
    } catch (const DataError&) {
        endBatch();
        try {
            if (m_session->transactionFailed())
                m_session->exec(QStringLiteral("ROLLBACK"));
        } catch (const DataError&) {
            // The session is gone; the first error is the one to report.
        }
        m_seen = -1; // the cursor re-reads what the server really holds
        throw;
    }
}

void PgTableStore::rollbackBatch()
{
    endBatch();
    m_session->exec(QStringLiteral("ROLLBACK"));
}
