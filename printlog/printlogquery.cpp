/*
 * Reads print log entries, either for a date range or as the registered items of one day, from a
 * PostgreSQL session or from separate database files. For files, LogConnection opens the log on
 * its own connection and attaches the client and sender files. It also attaches the identifier
 * file when that file is ours and holds links, and it notes whether the items table exists. select
 * then picks, per engine, the relations that stand for items and links, using empty subqueries
 * where they are absent. One statement joins these relations. Each row takes its addressee, kind
 * and identifier from its own items first, and otherwise from a link together with the client's
 * present data.
 */
#include "printlog/printlogquery.h"

#include "data/database.h"
#include "data/dataerror.h"
#include "data/enginestatements.h"
#include "data/printlogitems.h"
#include "tracking/shpistore.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// A connection of its own on the log file with the other files attached, closed on scope end.
class LogConnection
{
public:
    // Each failure throws DataError, so a half-built connection is never used.
    explicit LogConnection(const Database& database)
    {
        // A missing log file is reported with the folder shown in native separators.
        const QString log = database.findFile(QStringLiteral("PrintDaY.DB"));
        if (log.isEmpty())
            throw DataError(QStringLiteral("Не найден файл журнала PrintDaY.DB в папке %1")
                                .arg(QDir::toNativeSeparators(database.folder())));
        m_connection =
            database.connection(log, DbConnection::Mode::ReadWrite, QStringLiteral("printlog"));
        if (!m_connection->open())
            throw DataError(QStringLiteral("Не удалось открыть журнал отправлений: ") +
                            m_connection->lastError());
        // Attaching happens after the open. The aliases kl and md are the ones select uses to name
        // these files' tables.
        attach(database.findFile(QStringLiteral("Klient.DB")), "kl");
        attach(database.findFile(QStringLiteral("MyData.DB")), "md");
        // Links from log rows to identifiers kept by older versions in the identifier file;
        // read only from a file of ours, and a file that cannot be read leaves them out.
        const QString shpi = database.filePath(ShpiStore::fileName());
        const ShpiStore::Inspection inspection = ShpiStore::inspect(shpi);
        // The file is attached only when the inspection finds it is ours and has links. Otherwise
        // the links stay as an empty relation.
        if (inspection.state == ShpiStore::Inspection::State::Ours && inspection.legacyLinks) {
            attach(shpi, "sh");
            m_legacyLinks = true;
        }
        // The items table is looked for in main, that is, in the log file itself.
        m_items = hasTable(QStringLiteral("main"), PrintLogItems::tableName());
    }

    QSqlDatabase database() const { return m_connection->database(); }
    // The items kept beside the log rows; a log file from before them has none yet.
    bool hasItems() const { return m_items; }
    bool hasLegacyLinks() const { return m_legacyLinks; }

    // Being noreturn lets callers use fail where a throw would otherwise be needed.
    [[noreturn]] static void fail(const QString& what, const QSqlError& error)
    {
        throw DataError(what + QStringLiteral(": ") + error.text());
    }

private:
    void attach(const QString& path, const char* schema)
    {
        if (path.isEmpty())
            throw DataError(QStringLiteral("Не найден файл таблицы для журнала отправлений"));
        QSqlQuery query(database());
        // The schema alias is joined into the text because an alias cannot be bound. Only this
        // file's literals are passed.
        query.prepare(QStringLiteral("ATTACH DATABASE ? AS ") + QLatin1String(schema));
        query.addBindValue(path);
        if (!query.exec())
            fail(QStringLiteral("Не удалось открыть таблицу %1").arg(path), query.lastError());
    }

    bool hasTable(const QString& schema, const QString& table) const
    {
        QSqlQuery query(database());
        query.prepare(QStringLiteral("SELECT 1 FROM %1.sqlite_master WHERE type = 'table' AND "
                                     "name = ? COLLATE NOCASE")
                          .arg(schema));
        query.addBindValue(table);
        if (!query.exec())
            fail(QStringLiteral("Не удалось прочитать журнал отправлений"), query.lastError());
        // A returned row means the table exists.
        return query.next();
    }

    std::unique_ptr<DbConnection> m_connection;
    bool m_items = false;
    bool m_legacyLinks = false;
};

// Each source stands in as an empty one when its table is not there.
const QString kNoItems = QStringLiteral(
    "(SELECT CAST(NULL AS INTEGER) AS KodPrintDaY, 0 AS Zakaz, 0 AS Opis, CAST(NULL AS TEXT) AS "
    "Shpi, CAST(NULL AS TEXT) AS Name, CAST(NULL AS TEXT) AS Adres, CAST(NULL AS TEXT) AS "
    "IndexPost WHERE 1 = 0)");
// Has the same columns as the link subquery. WHERE 1 = 0 yields no rows, so the LEFT JOIN leaves
// every s column NULL.
const QString kNoLinks =
    QStringLiteral("(SELECT CAST(NULL AS INTEGER) AS KodPrintDaY, 0 AS Zakaz, 0 AS Opis, "
                   "CAST(NULL AS TEXT) AS Shpi WHERE 1 = 0)");
// %1 is the items table name, qualified with main. for database files.
const QString kItems =
    QStringLiteral("(SELECT KodPrintDaY, Zakaz, Opis, Shpi, Name, Adres, IndexPost FROM %1)");

// The one statement of the log, over the tables as the engine names them.
QList<PrintLogEntry> select(const EngineStatements& statements, const QString& klient,
                            const QString& myData, const QString& items, const QString& links,
                            const QString& where, const QVariantList& values)
{
    // A row's own items win; only a row without them takes an older link and the
    // recipient's present data.
    const QList<QVariantList> rows = statements.select(
        QStringLiteral("SELECT p.Kod, p.Data, p.KodKlient, "
                       "CASE WHEN i.KodPrintDaY IS NULL THEN k.Name ELSE i.Name END, "
                       "CASE WHEN i.KodPrintDaY IS NULL THEN k.Adres ELSE i.Adres END, "
                       "CASE WHEN i.KodPrintDaY IS NULL THEN k.IndexPost ELSE i.IndexPost END, "
                       "p.Razmer, m.Name, "
                       "CASE WHEN i.KodPrintDaY IS NULL THEN s.Zakaz ELSE i.Zakaz END, "
                       "CASE WHEN i.KodPrintDaY IS NULL THEN s.Opis ELSE i.Opis END, "
                       "CASE WHEN i.KodPrintDaY IS NULL THEN s.Shpi ELSE i.Shpi END, "
                       "i.KodPrintDaY IS NOT NULL OR s.KodPrintDaY IS NOT NULL, "
                       "i.KodPrintDaY IS NOT NULL "
                       "FROM PrintDaY p "
                       "LEFT JOIN %1 k ON k.Kod = p.KodKlient "
                       "LEFT JOIN %2 m ON m.Kod = p.KodMyData "
                       "LEFT JOIN %3 i ON i.KodPrintDaY = p.Kod "
                       "LEFT JOIN %4 s ON s.KodPrintDaY = p.Kod WHERE ")
                .arg(klient, myData, items, links) +
            where + QStringLiteral(" ORDER BY p.Data, p.Kod"),
        values);
    // Columns are read by position, in the order of the statement above.
    QList<PrintLogEntry> entries;
    entries.reserve(rows.size());
    for (const QVariantList& row : rows) {
        PrintLogEntry e;
        e.kodPrintDay = row.at(0).toInt();
        // Dates are stored as ISO text. An unparsable value gives a null QDate, which is shown as
        // empty text.
        e.date = QDate::fromString(row.at(1).toString(), Qt::ISODate);
        e.kodKlient = row.at(2).toInt();
        e.name = row.at(3).toString();
        e.adres = row.at(4).toString();
        e.indexPost = row.at(5).toString();
        e.razmer = row.at(6).toString();
        e.sender = row.at(7).toString();
        // A NULL flag reads as false.
        const bool zakaz = row.at(8).toBool(), opis = row.at(9).toBool();
        e.shpi = row.at(10).toString();
        // Column 11 is true when the row has items or a link. Otherwise kind stays Unknown and
        // registered stays false. Opis takes precedence, so a registered valuable item is Valuable
        // with registered still true.
        if (row.at(11).toBool()) {
            e.kind = opis    ? PrintLogEntry::Kind::Valuable
                     : zakaz ? PrintLogEntry::Kind::Registered
                             : PrintLogEntry::Kind::Simple;
            e.registered = zakaz;
        }
        // Only the row's own items carry the addressee as it was sent.
        e.addresseeAsSent = row.at(12).toBool();
        entries.append(e);
    }
    return entries;
}

QList<PrintLogEntry> select(const Database& database, const QString& where,
                            const QVariantList& values)
{
    const QString failure = QStringLiteral("Не удалось прочитать журнал отправлений");
    // On the server, tables are named without a schema prefix.
    if (database.engine() == Database::Engine::PostgreSql) {
        // Every table is in the server's one schema; older links never reach a server.
        return select(EngineStatements(database.session(), failure), QStringLiteral("Klient"),
                      QStringLiteral("MyData"), kItems.arg(PrintLogItems::tableName()), kNoLinks,
                      where, values);
    }
    // The connection lives until this function returns, which covers the whole statement run on
    // it.
    const LogConnection connection(database);
    return select(EngineStatements(connection.database(), failure), QStringLiteral("kl.Klient"),
                  QStringLiteral("md.MyData"),
                  connection.hasItems()
                      ? kItems.arg(QStringLiteral("main.") + PrintLogItems::tableName())
                      : kNoItems,
                  connection.hasLegacyLinks()
                      ? QStringLiteral("(SELECT KodPrintDaY, Zakaz, Opis, Shpi FROM sh.%1)")
                            .arg(ShpiStore::legacyLinkTable())
                      : kNoLinks,
                  where, values);
}

} // namespace

QList<PrintLogEntry> PrintLogQuery::read(const QDate& from, const QDate& to) const
{
    // Both bounds are inclusive. ISO date strings compare in calendar order as text.
    return select(m_database, QStringLiteral("p.Data >= ? AND p.Data <= ?"),
                  {from.toString(Qt::ISODate), to.toString(Qt::ISODate)});
}

QList<PrintLogEntry> PrintLogQuery::registeredOn(const QDate& day) const
{
    // The WHERE clause repeats the CASE, so it picks the Zakaz flag the same way as the selected
    // columns: the row's own items first, otherwise the link.
    return select(
        m_database,
        QStringLiteral("p.Data = ? AND "
                       "(CASE WHEN i.KodPrintDaY IS NULL THEN s.Zakaz ELSE i.Zakaz END) = 1"),
        {day.toString(Qt::ISODate)});
}
