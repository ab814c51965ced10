#include "printlog/printlogquery.h"

#include "data/dataerror.h"
#include "data/sqlitetablestore.h"
#include "tracking/shpistore.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace {

// A connection of its own on the log file with the other files attached, closed on scope end.
class LogConnection
{
public:
    explicit LogConnection(const QString& dbFolder)
        : m_name(QStringLiteral("printlog-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
    {
        const QString log = SqliteTableStore::findFile(dbFolder, QStringLiteral("PrintDaY.DB"));
        if (log.isEmpty())
            throw DataError(QStringLiteral("Не найден файл журнала PrintDaY.DB в папке %1")
                                .arg(QDir::toNativeSeparators(dbFolder)));
        // A folder from before identifiers existed gets their (empty) file.
        ShpiStore::createTables(dbFolder);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(log);
        if (!db.open())
            fail(QStringLiteral("Не удалось открыть журнал отправлений"), db.lastError());
        attach(SqliteTableStore::findFile(dbFolder, QStringLiteral("Klient.DB")), "kl");
        attach(SqliteTableStore::findFile(dbFolder, QStringLiteral("MyData.DB")), "md");
        attach(QDir(dbFolder).filePath(ShpiStore::fileName()), "sh");
    }
    ~LogConnection()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    LogConnection(const LogConnection&) = delete;
    LogConnection& operator=(const LogConnection&) = delete;

    QSqlDatabase database() const { return QSqlDatabase::database(m_name, false); }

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

    QString m_name;
};

QList<PrintLogEntry> select(const QString& dbFolder, const QString& where,
                            const QVariantList& values)
{
    const LogConnection connection(dbFolder);
    QSqlQuery query(connection.database());
    query.setForwardOnly(true);
    query.prepare(
        QStringLiteral("SELECT p.Kod, p.Data, p.KodKlient, k.Name, k.Adres, k.IndexPost, p.Razmer, "
                       "m.Name, s.Zakaz, s.Opis, s.Shpi, s.KodPrintDaY IS NOT NULL "
                       "FROM PrintDaY p "
                       "LEFT JOIN kl.Klient k ON k.Kod = p.KodKlient "
                       "LEFT JOIN md.MyData m ON m.Kod = p.KodMyData "
                       "LEFT JOIN sh.PrintDaYShpi s ON s.KodPrintDaY = p.Kod WHERE ") +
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
        entries.append(e);
    }
    return entries;
}

} // namespace

QList<PrintLogEntry> PrintLogQuery::read(const QDate& from, const QDate& to) const
{
    return select(m_dbFolder, QStringLiteral("p.Data >= ? AND p.Data <= ?"),
                  {from.toString(Qt::ISODate), to.toString(Qt::ISODate)});
}

QList<PrintLogEntry> PrintLogQuery::registeredOn(const QDate& day) const
{
    return select(m_dbFolder, QStringLiteral("p.Data = ? AND s.Zakaz = 1"),
                  {day.toString(Qt::ISODate)});
}
