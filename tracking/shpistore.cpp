/*
 * Keeps the identifier ranges and each issued identifier, either in its own file beside the tables
 * or on a PostgreSQL server. inspect decides whether a file is missing, ours, damaged or foreign,
 * and createTables makes the file only when it is missing. Every change goes through a
 * Transaction, which locks out other writers, and either all of it commits or all of it is rolled
 * back. Ranges are read in Kod order, and issue spends them in that order.
 */
#include "tracking/shpistore.h"

#include "data/database.h"
#include "data/dataerror.h"
#include "data/enginestatements.h"
#include "data/pgsession.h"
#include "tracking/shpi.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {

const char* const kTables[] = {
    // Item numbers of a range are issued in order; `Used` counts those issued.
    "CREATE TABLE IF NOT EXISTS ShpiRange (Kod INTEGER PRIMARY KEY, First TEXT NOT NULL, "
    "Count INTEGER NOT NULL CHECK (Count > 0), Used INTEGER NOT NULL DEFAULT 0, Added TEXT)",
    // The primary key is what makes an identifier impossible to issue twice.
    "CREATE TABLE IF NOT EXISTS Shpi (Value TEXT PRIMARY KEY, KodRange INTEGER NOT NULL, "
    "Issued TEXT NOT NULL, KodKlient INTEGER)",
};
// The tables every file of ours holds, and the further one older files hold.
const QStringList kRequired{QStringLiteral("ShpiRange"), QStringLiteral("Shpi")};
// The prefix of every error message from statements on the file.
const QString kFailure = QStringLiteral("Ошибка файла идентификаторов ШПИ");

// Adds the driver's error text to the message and throws, so the callers never continue after a
// failed statement.
[[noreturn]] void fail(const QString& what, const QSqlError& error)
{
    throw DataError(what + QStringLiteral(": ") + error.text());
}

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// The message for a file that cannot be read or has the wrong tables. Its text tells the user that
// the file is left as it is.
QString damaged(const QString& path, const QString& why)
{
    return QStringLiteral("Файл идентификаторов ШПИ %1 повреждён или не читается (%2). "
                          "Программа его не изменяет.")
        .arg(shown(path), why);
}

// Throws when the file cannot be opened, so a returned connection is always open.
std::unique_ptr<DbConnection> openConnection(const Database& database, const QString& path)
{
    // A commit must survive a killed program: an issued identifier is never issued again.
    auto connection =
        database.connection(path, DbConnection::Mode::Durable, QStringLiteral("shpi"));
    if (!connection->open())
        throw DataError(
            QStringLiteral("Не удалось открыть файл идентификаторов ШПИ %1: ").arg(path) +
            connection->lastError());
    return connection;
}

// An empty result means the text is a valid identifier.
QString invalid(const QString& text)
{
    return Shpi::problem(text);
}

} // namespace

// BEGIN ... COMMIT, rolled back when the scope is left early. The file's writers take turns
// through BEGIN IMMEDIATE; the server's through the ranges' table lock, which plain reads do
// not wait for.
class ShpiStore::Transaction
{
public:
    // On the server, m_open is set right after BEGIN, before the lock, so the destructor rolls
    // back whatever follows. In the file, BEGIN IMMEDIATE takes the write lock at once, so two
    // writers can never both read the ranges and then both issue. When that BEGIN fails, the
    // constructor throws before m_open is set, and no destructor runs for an object whose
    // constructor threw.
    explicit Transaction(ShpiStore& store) : m_store(store)
    {
        if (m_store.m_session) {
            m_store.m_session->exec(QStringLiteral("BEGIN"));
            m_open = true;
            m_store.m_session->exec(
                QStringLiteral("LOCK TABLE shpirange IN SHARE ROW EXCLUSIVE MODE"));
            return;
        }
        QSqlQuery begin(m_store.m_connection->database());
        if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE")))
            fail(QStringLiteral("Файл идентификаторов ШПИ занят"), begin.lastError());
        m_open = true;
    }
    // Does nothing after a successful commit. Otherwise it rolls back, ignoring any error, because
    // a destructor must not throw while the stack unwinds.
    ~Transaction()
    {
        if (!m_open)
            return;
        if (!m_store.m_session) {
            QSqlQuery(m_store.m_connection->database()).exec(QStringLiteral("ROLLBACK"));
            return;
        }
        try {
            m_store.m_session->exec(QStringLiteral("ROLLBACK"));
        } catch (const DataError&) {
            // A lost session rolls back by itself.
        }
    }
    // m_open is cleared only after COMMIT succeeds. A failed file COMMIT throws with m_open still
    // set, so the destructor rolls back.
    void commit()
    {
        if (m_store.m_session) {
            m_store.m_session->exec(QStringLiteral("COMMIT"));
            m_open = false;
            return;
        }
        QSqlQuery commit(m_store.m_connection->database());
        if (!commit.exec(QStringLiteral("COMMIT")))
            fail(QStringLiteral("Не удалось сохранить идентификаторы ШПИ"), commit.lastError());
        m_open = false;
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

private:
    ShpiStore& m_store;
    bool m_open = false;
};

// The identifier of the range's last item. For a first item of 00100 and a count of 50 it is item
// 00149 with the same 8-digit prefix and its own check digit.
QString ShpiRange::last() const
{
    return Shpi::make(Shpi::prefix(first), Shpi::item(first) + count - 1);
}

// Reads the file only through a read-only connection, so inspecting never changes it. A path that
// does not exist, or an empty file, returns the untouched default result.
ShpiStore::Inspection ShpiStore::inspect(const QString& path)
{
    using State = Inspection::State;
    Inspection result;
    const QFileInfo info(path);
    if (!info.exists() || (info.isFile() && info.size() == 0))
        return result; // nothing there yet, or a file made and left empty
    if (!info.isFile()) {
        result.state = State::Damaged;
        result.problem = damaged(path, QStringLiteral("это не файл"));
        return result;
    }
    {
        const Database database(info.absolutePath());
        const auto connection =
            database.connection(path, DbConnection::Mode::ReadOnly, QStringLiteral("shpi-inspect"));
        QString error;
        int applicationId = 0;
        QStringList tables;
        if (!connection->open()) {
            error = connection->lastError();
        } else {
            QSqlQuery query(connection->database());
            // The application_id mark is what tells our file apart from another program's
            // database.
            if (!query.exec(QStringLiteral("PRAGMA application_id")) || !query.next()) {
                error = query.lastError().text();
            } else {
                applicationId = query.value(0).toInt();
                // Lists the tables, leaving out SQLite's own. ESCAPE makes the underscore literal;
                // otherwise it would match any single character.
                if (!query.exec(
                        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                       "name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"))) {
                    error = query.lastError().text();
                } else {
                    while (query.next())
                        tables.append(query.value(0).toString());
                    // A whole-file check: a torn or overwritten page shows here, not
                    // halfway through a print run. The file is small.
                    if (!query.exec(QStringLiteral("PRAGMA quick_check")) || !query.next())
                        error = query.lastError().text();
                    else if (const QString verdict = query.value(0).toString();
                             verdict != QLatin1String("ok"))
                        error = verdict;
                }
            }
        }
        if (!error.isEmpty()) {
            result.state = State::Damaged;
            result.problem = damaged(path, error);
            return result;
        }
        const auto has = [&tables](const QString& table) {
            return tables.contains(table, Qt::CaseInsensitive);
        };
        // Set for every file that opened cleanly, before the empty-database return.
        result.legacyLinks = has(legacyLinkTable());
        // A database with no mark and no tables is handled like a missing file, so createTables
        // may make the tables in it.
        if (applicationId == 0 && tables.isEmpty())
            return result; // an empty database: ours to make
        // Any table that is neither required nor the legacy link table counts as foreign.
        QStringList foreign;
        for (const QString& table : std::as_const(tables)) {
            if (!kRequired.contains(table, Qt::CaseInsensitive) &&
                table.compare(legacyLinkTable(), Qt::CaseInsensitive) != 0)
                foreign.append(table);
        }
        const bool ourTables = foreign.isEmpty() && has(kRequired[0]) && has(kRequired[1]);
        // A file with our mark is ours only with exactly our tables; otherwise it is damaged. A
        // file with no mark but with exactly our tables is also taken as ours. Any other mark, or
        // no mark with other tables, makes the file foreign.
        if (applicationId == kApplicationId || (applicationId == 0 && ourTables)) {
            if (ourTables) {
                result.state = State::Ours;
                return result;
            }
            result.state = State::Damaged;
            result.problem = damaged(path, QStringLiteral("в нём не те таблицы"));
            return result;
        }
        result.state = State::Foreign;
        result.problem =
            applicationId != 0
                ? QStringLiteral("Файл %1 — база данных другой программы, а не файл "
                                 "идентификаторов ШПИ. Программа его не изменяет.")
                      .arg(shown(path))
                : QStringLiteral("Файл %1 — не файл идентификаторов ШПИ этой программы: в нём "
                                 "есть чужие таблицы (%2). Программа его не изменяет.")
                      .arg(shown(path), foreign.join(QStringLiteral(", ")));
        return result;
    }
}

void ShpiStore::createTables(const QString& dbFolder)
{
    createTables(Database(dbFolder));
}

// Leaves a file that is already ours untouched and throws the inspection's message for a damaged
// or foreign one, so only a missing file gets tables.
void ShpiStore::createTables(const Database& database)
{
    // Only beside the other tables: a missing db folder is not made here.
    if (!QDir(database.folder()).exists())
        throw DataError(
            QStringLiteral("Нет папки таблиц %1").arg(QDir::toNativeSeparators(database.folder())));
    const QString path = database.filePath(fileName());
    const Inspection inspection = inspect(path);
    if (inspection.state == Inspection::State::Ours)
        return;
    if (inspection.state != Inspection::State::Missing)
        throw DataError(inspection.problem);
    QString problem;
    {
        const auto connection = openConnection(database, path);
        QSqlDatabase db = connection->database();
        QSqlQuery query(db);
        // The tables and the marks that tell the file is ours land together or not at all.
        QStringList statements{QStringLiteral("BEGIN IMMEDIATE"),
                               QStringLiteral("PRAGMA application_id = %1").arg(kApplicationId),
                               QStringLiteral("PRAGMA user_version = 1")};
        // The tables go between the marks and COMMIT, in the one transaction started by BEGIN
        // IMMEDIATE.
        for (const char* sql : kTables)
            statements.append(QString::fromLatin1(sql));
        statements.append(QStringLiteral("COMMIT"));
        for (const QString& sql : std::as_const(statements)) {
            // Stops at the first failed statement and rolls back, so neither the marks nor any
            // table is left half made.
            if (!query.exec(sql)) {
                problem = query.lastError().text();
                QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
                break;
            }
        }
    }
    // The error is thrown only after the block, once the connection has been closed.
    if (!problem.isEmpty())
        throw DataError(
            QStringLiteral("Не удалось создать таблицы идентификаторов ШПИ в файле %1: ")
                .arg(shown(path)) +
            problem);
}

ShpiStore::ShpiStore(const QString& dbFolder) : ShpiStore(Database(dbFolder)) {}

// On the server, m_connection stays null and m_session is set, and Transaction picks its
// statements by m_session. For a file, the tables are made first if needed, and then a durable
// connection is kept for the store's lifetime.
ShpiStore::ShpiStore(const Database& database)
{
    if (database.engine() == Database::Engine::PostgreSql) {
        // The server's tables are made with the others and checked at start.
        QString problem;
        m_session = PgSession::open(database.settings(), &problem);
        if (!m_session)
            throw DataError(problem);
        m_path = m_session->where();
        m_statements = std::make_unique<EngineStatements>(
            m_session, QStringLiteral("Ошибка идентификаторов ШПИ на сервере"));
        return;
    }
    m_path = database.filePath(fileName());
    createTables(database);
    m_connection = openConnection(database, m_path);
    m_statements = std::make_unique<EngineStatements>(m_connection->database(), kFailure);
}

ShpiStore::~ShpiStore() = default;

// Empty on the server, where there is no file connection.
QString ShpiStore::connectionName() const
{
    return m_connection ? m_connection->name() : QString();
}

QList<QVariantList> ShpiStore::select(const QString& sql, const QVariantList& values)
{
    return m_statements->select(sql, values);
}

int ShpiStore::exec(const QString& sql, const QVariantList& values)
{
    return m_statements->exec(sql, values);
}

QList<ShpiRange> ShpiStore::ranges()
{
    QList<ShpiRange> result;
    // Ordered by Kod so that issue spends the ranges in the order they were added.
    for (const QVariantList& row : select(
             QStringLiteral("SELECT Kod, First, Count, Used, Added FROM ShpiRange ORDER BY Kod"))) {
        ShpiRange range;
        range.kod = row.at(0).toInt();
        range.first = row.at(1).toString();
        range.count = row.at(2).toInt();
        range.used = row.at(3).toInt();
        // An Added value that does not parse gives an invalid date.
        range.added = QDate::fromString(row.at(4).toString(), Qt::ISODate);
        result.append(range);
    }
    return result;
}

int ShpiStore::remaining()
{
    int total = 0;
    for (const ShpiRange& range : ranges())
        total += range.remaining();
    return total;
}

// Turns a first and last identifier into a count: items 00100 to 00149 under one prefix give 49 +
// 1 = 50. Both ends are trimmed and must be valid on their own before they are compared.
ShpiRange ShpiStore::addRange(const QString& first, const QString& last, const QDate& today)
{
    const QString f = first.trimmed(), l = last.trimmed();
    for (const QString& text : {f, l}) {
        if (const QString problem = invalid(text); !problem.isEmpty())
            throw DataError(problem);
    }
    if (Shpi::prefix(f) != Shpi::prefix(l))
        throw DataError(QStringLiteral("Первый и последний идентификаторы диапазона должны быть "
                                       "одного отделения и одного месяца (первые 8 цифр)."));
    if (Shpi::item(l) < Shpi::item(f))
        throw DataError(QStringLiteral("Последний идентификатор меньше первого."));
    return addRange(f, Shpi::item(l) - Shpi::item(f) + 1, today);
}

ShpiRange ShpiStore::addRange(const QString& first, int count, const QDate& today)
{
    const QString f = first.trimmed();
    if (const QString problem = invalid(f); !problem.isEmpty())
        throw DataError(problem);
    const int firstItem = Shpi::item(f);
    if (count < 1)
        throw DataError(QStringLiteral("В диапазоне должен быть хотя бы один идентификатор."));
    // Keeps the range inside five-digit item numbers. From item 99990 a count of 20 would end at
    // 100009, so at most 10 are allowed.
    if (firstItem + count - 1 > Shpi::kMaxItem)
        throw DataError(QStringLiteral("Диапазон выходит за номер отправления %1: от %2 "
                                       "помещается не больше %3 идентификаторов.")
                            .arg(Shpi::kMaxItem)
                            .arg(f)
                            .arg(Shpi::kMaxItem - firstItem + 1));

    // The overlap check and the insert share one transaction, so no other writer can add a
    // clashing range in between.
    Transaction transaction(*this);
    for (const ShpiRange& range : ranges()) {
        if (Shpi::prefix(range.first) != Shpi::prefix(f))
            continue;
        const int a = Shpi::item(range.first), b = a + range.count - 1;
        // Two ranges overlap when each starts no later than the other ends. Against an existing
        // range 100–149, a new range 140–159 meets 140 ≤ 149 and 159 ≥ 100, so it is refused.
        // Ranges under another prefix are never compared.
        if (firstItem <= b && firstItem + count - 1 >= a)
            throw DataError(QStringLiteral("Диапазон пересекается с уже добавленным: %1 – %2.")
                                .arg(range.first, range.last()));
    }
    exec(QStringLiteral("INSERT INTO ShpiRange (First, Count, Used, Added) VALUES (?, ?, 0, ?)"),
         {f, count, today.toString(Qt::ISODate)});
    transaction.commit();

    // Returns the range with the highest Kod, read again after the commit.
    const QList<ShpiRange> all = ranges();
    return all.isEmpty() ? ShpiRange() : all.last();
}

void ShpiStore::removeUnusedRange(int kod)
{
    Transaction transaction(*this);
    // The Used = 0 condition is part of the DELETE itself, so a range that has issued identifiers
    // is never deleted. Any count other than 1 throws before the commit, and the transaction rolls
    // back.
    if (exec(QStringLiteral("DELETE FROM ShpiRange WHERE Kod = ? AND Used = 0"), {kod}) != 1)
        throw DataError(QStringLiteral("Из этого диапазона уже выданы идентификаторы; "
                                       "его нельзя удалить."));
    transaction.commit();
}

QStringList ShpiStore::issue(const QList<int>& kodKlient, const QDate& day)
{
    // An empty list starts no transaction and issues nothing.
    if (kodKlient.isEmpty())
        return {};
    Transaction transaction(*this);
    QList<ShpiRange> open = ranges();
    int available = 0;
    for (const ShpiRange& range : std::as_const(open))
        available += range.remaining();
    // The total is checked before any insert, so a run that is too large issues nothing.
    if (available < kodKlient.size())
        throw DataError(QStringLiteral("Недостаточно идентификаторов ШПИ: нужно %1, осталось %2. "
                                       "Добавьте диапазон в окне «Идентификаторы ШПИ».")
                            .arg(kodKlient.size())
                            .arg(available));
    QStringList issued;
    int r = 0;
    for (const int kod : kodKlient) {
        // The total check ensures a range with remaining items always exists, so r never passes
        // the end of the list. Exhausted ranges are skipped in Kod order.
        while (open[r].remaining() == 0)
            ++r;
        ShpiRange& range = open[r];
        // The next item is the range's first item plus the count already used. With a first item
        // of 00100 and 3 used, it is 00103.
        const QString value =
            Shpi::make(Shpi::prefix(range.first), Shpi::item(range.first) + range.used);
        exec(QStringLiteral(
                 "INSERT INTO Shpi (Value, KodRange, Issued, KodKlient) VALUES (?, ?, ?, ?)"),
             {value, range.kod, day.toString(Qt::ISODate), kod});
        ++range.used;
        // Used is written after each insert, so the stored count always matches the identifiers
        // recorded from that range.
        exec(QStringLiteral("UPDATE ShpiRange SET Used = ? WHERE Kod = ?"),
             {range.used, range.kod});
        issued.append(value);
    }
    // Any failure before this point leaves the transaction open, and its destructor rolls back
    // every insert and update of the run.
    transaction.commit();
    // The values follow the order of kodKlient, one per key.
    return issued;
}
