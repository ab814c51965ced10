#include "printlog/printlogquery.h"

#include "data/database.h"
#include "data/dataerror.h"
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
    explicit LogConnection(const Database& database)
    {
        const QString log = database.findFile(QStringLiteral("PrintDaY.DB"));
        if (log.isEmpty())
            throw DataError(QStringLiteral("Не найден файл журнала PrintDaY.DB в папке %1")
                                .arg(QDir::toNativeSeparators(database.folder())));
        m_connection =
            database.connection(log, DbConnection::Mode::ReadWrite, QStringLiteral("printlog"));
        if (!m_connection->open())
            throw DataError(QStringLiteral("Не удалось открыть журнал отправлений: ") +
                            m_connection->lastError());
        attach(database.findFile(QStringLiteral("Klient.DB")), "kl");
        attach(database.findFile(QStringLiteral("MyData.DB")), "md");
        // Links from log rows to identifiers kept by older versions in the identifier file;
        // read only from a file of ours, and a file that cannot be read leaves them out.
        const QString shpi = database.filePath(ShpiStore::fileName());
        const ShpiStore::Inspection inspection = ShpiStore::inspect(shpi);
        if (inspection.state == ShpiStore::Inspection::State::Ours && inspection.legacyLinks) {
            attach(shpi, "sh");
            m_legacyLinks = true;
        }
        m_items = hasTable(QStringLiteral("main"), PrintLogItems::tableName());
    }

    QSqlDatabase database() const { return m_connection->database(); }
    // The items kept beside the log rows; a log file from before them has none yet.
    bool hasItems() const { return m_items; }
    bool hasLegacyLinks() const { return m_legacyLinks; }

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
        return query.next();
    }

    std::unique_ptr<DbConnection> m_connection;
    bool m_items = false;
    bool m_legacyLinks = false;
};

QList<PrintLogEntry> select(const Database& database, const QString& where,
                            const QVariantList& values)
{
    const LogConnection connection(database);
    // Each source stands in as an empty one when its table is not there.
    const QString items =
        connection.hasItems()
            ? QStringLiteral("(SELECT KodPrintDaY, Zakaz, Opis, Shpi, Name, Adres, IndexPost "
                             "FROM main.%1)")
                  .arg(PrintLogItems::tableName())
            : QStringLiteral("(SELECT NULL AS KodPrintDaY, 0 AS Zakaz, 0 AS Opis, NULL AS Shpi, "
                             "NULL AS Name, NULL AS Adres, NULL AS IndexPost WHERE 0)");
    const QString links =
        connection.hasLegacyLinks()
            ? QStringLiteral("(SELECT KodPrintDaY, Zakaz, Opis, Shpi FROM sh.%1)")
                  .arg(ShpiStore::legacyLinkTable())
            : QStringLiteral("(SELECT NULL AS KodPrintDaY, 0 AS Zakaz, 0 AS Opis, NULL AS Shpi "
                             "WHERE 0)");
    QSqlQuery query(connection.database());
    query.setForwardOnly(true);
    // A row's own items win; only a row without them takes an older link and the
    // recipient's present data.
    query.prepare(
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
                       "LEFT JOIN kl.Klient k ON k.Kod = p.KodKlient "
                       "LEFT JOIN md.MyData m ON m.Kod = p.KodMyData "
                       "LEFT JOIN %1 i ON i.KodPrintDaY = p.Kod "
                       "LEFT JOIN %2 s ON s.KodPrintDaY = p.Kod WHERE ")
            .arg(items, links) +
        where + QStringLiteral(" ORDER BY p.Data, p.Kod"));
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        LogConnection::fail(QStringLiteral("Не удалось прочитать журнал отправлений"),
                            query.lastError());
    QList<PrintLogEntry> entries;
    while (query.next()) {
        PrintLogEntry e;
        e.kodPrintDay = query.value(0).toInt();
        e.date = QDate::fromString(query.value(1).toString(), Qt::ISODate);
        e.kodKlient = query.value(2).toInt();
        e.name = query.value(3).toString();
        e.adres = query.value(4).toString();
        e.indexPost = query.value(5).toString();
        e.razmer = query.value(6).toString();
        e.sender = query.value(7).toString();
        const bool zakaz = query.value(8).toBool(), opis = query.value(9).toBool();
        e.shpi = query.value(10).toString();
        if (query.value(11).toBool()) {
            e.kind = opis    ? PrintLogEntry::Kind::Valuable
                     : zakaz ? PrintLogEntry::Kind::Registered
                             : PrintLogEntry::Kind::Simple;
            e.registered = zakaz;
        }
        e.addresseeAsSent = query.value(12).toBool();
        entries.append(e);
    }
    return entries;
}

} // namespace

QList<PrintLogEntry> PrintLogQuery::read(const QDate& from, const QDate& to) const
{
    return select(m_database, QStringLiteral("p.Data >= ? AND p.Data <= ?"),
                  {from.toString(Qt::ISODate), to.toString(Qt::ISODate)});
}

QList<PrintLogEntry> PrintLogQuery::registeredOn(const QDate& day) const
{
    return select(
        m_database,
        QStringLiteral("p.Data = ? AND "
                       "(CASE WHEN i.KodPrintDaY IS NULL THEN s.Zakaz ELSE i.Zakaz END) = 1"),
        {day.toString(Qt::ISODate)});
}
