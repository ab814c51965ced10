/*
 * Moves an installation's data into a PostgreSQL database. copy first requires that every program
 * table exists and that all are empty, id alone allowed one row, then in one transaction copies
 * each schema table through its own store, then the print log items and the two Shpi tables with
 * plain SQL, then moves two sequences past the copied keys. copyTable splits Klient's print mark
 * columns off into the marks table, one row per recipient keyed by seat and kod; every other
 * column goes to the shared table. replaceTables reuses copyTable inside its own transaction.
 * Server errors are thrown as DataError.
 */
#include "data/servercopy.h"

#include "data/database.h"
#include "data/dataerror.h"
#include "data/pgsession.h"
#include "data/printlogitems.h"
#include "data/schema.h"
#include "data/serverschema.h"
#include "data/tablestore.h"

#include <QSqlError>
#include <QSqlQuery>

using ServerSchema::identifier;

namespace {

// Builds PostgreSQL's numbered parameters: a count of 3 gives "$1, $2, $3"; 0 gives an empty
// string.
QString placeholders(int count)
{
    QStringList list;
    for (int i = 1; i <= count; ++i)
        list.append(QStringLiteral("$%1").arg(i));
    return list.join(QStringLiteral(", "));
}

// A table of the schema, read through its own store, written row by row.
int copyTable(const Database& files, PgSession& server, const TableDef& def, const QString& seat)
{
    const auto store = files.openTable(def.fileName, def.name);
    store->open();
    const QStringList columns = store->columns();
    QStringList shared, marks;
    QList<int> sharedAt, marksAt;
    for (int c = 0; c < columns.size(); ++c) {
        // Only the Klient definition, matched by address, splits off mark columns, named
        // case-insensitively in seatMarks; for any other table marks stays empty and no mark rows
        // are written.
        const bool mark = &def == &Schema::klient() &&
                          ServerSchema::seatMarks().contains(columns.at(c), Qt::CaseInsensitive);
        (mark ? marks : shared).append(identifier(columns.at(c)));
        (mark ? marksAt : sharedAt).append(c);
    }
    // The settings row a fresh database holds is replaced by the installation's.
    server.exec(QStringLiteral("DELETE FROM %1").arg(identifier(def.name)));
    // OVERRIDING SYSTEM VALUE lets the files' own key values go into identity columns instead of
    // the server numbering them.
    const QString insert = QStringLiteral("INSERT INTO %1 (%2) OVERRIDING SYSTEM VALUE VALUES (%3)")
                               .arg(identifier(def.name), shared.join(QStringLiteral(", ")),
                                    placeholders(int(shared.size())));
    // The two leading parameters are seat and kod, hence count + 2: four mark columns give $1 to
    // $6. The statement is built for every table but only run when marks is non-empty.
    const QString insertMarks =
        QStringLiteral("INSERT INTO %1 (seat, kod, %2) VALUES (%3)")
            .arg(identifier(ServerSchema::marksTable()), marks.join(QStringLiteral(", ")),
                 placeholders(int(marks.size()) + 2));
    // Looked up case-sensitively; only mark rows use it, and those come only from Klient, which
    // has a Kod column.
    const int keyColumn = int(columns.indexOf(QStringLiteral("Kod")));
    int rows = 0;
    store->loadAll([&](qint64, const TableStore::LoadedRow& row) {
        QVariantList values;
        for (const int c : std::as_const(sharedAt)) {
            // The files keep truth as 0 and 1.
            const FieldDef* field = def.field(columns.at(c));
            QVariant value = row.value(c);
            // A stored 1 becomes true and 0 false; a null stays null.
            if (field && field->type == FieldType::Boolean && !value.isNull())
                value = value.toLongLong() != 0;
            values.append(value);
        }
        server.exec(insert, values);
        if (!marks.isEmpty()) {
            QVariantList markValues{seat, row.value(keyColumn)};
            for (const int c : std::as_const(marksAt)) {
                const QString mark = row.value(c).toString();
                // An empty mark is written as the text "False".
                markValues.append(mark.isEmpty() ? QStringLiteral("False") : mark);
            }
            server.exec(insertMarks, markValues);
        }
        ++rows;
    });
    store->close();
    return rows;
}

// A table that is not one of the schema's (the log's items, the identifiers), read with SQL
// from its file; a file or table that is not there has nothing to copy.
int copyRows(const Database& files, PgSession& server, const QString& fileName,
             const QString& table, const QStringList& columns)
{
    const QString path = files.findFile(fileName);
    if (path.isEmpty())
        return 0;
    const auto connection =
        files.connection(path, DbConnection::Mode::ReadOnly, QStringLiteral("servercopy"));
    if (!connection->open())
        throw DataError(
            QStringLiteral("Не удалось прочитать %1: %2").arg(path, connection->lastError()));
    QSqlQuery query(connection->database());
    if (!query.exec(
            QStringLiteral("SELECT %1 FROM %2").arg(columns.join(QStringLiteral(", ")), table)))
        return 0; // a file from before this table
    QStringList names;
    for (const QString& column : columns)
        names.append(identifier(column));
    const QString insert = QStringLiteral("INSERT INTO %1 (%2) OVERRIDING SYSTEM VALUE VALUES (%3)")
                               .arg(identifier(table), names.join(QStringLiteral(", ")),
                                    placeholders(int(columns.size())));
    int rows = 0;
    while (query.next()) {
        QVariantList values;
        for (int c = 0; c < columns.size(); ++c)
            values.append(query.value(c));
        server.exec(insert, values);
        ++rows;
    }
    return rows;
}

// Runs the writes as one transaction: all of them are kept, or none when one throws.
template <typename Writes> void inTransaction(PgSession& server, Writes writes)
{
    // BEGIN and COMMIT run on the same session as the writes, so every exec inside the lambda is
    // part of the one transaction.
    server.exec(QStringLiteral("BEGIN"));
    try {
        writes();
        server.exec(QStringLiteral("COMMIT"));
    } catch (const DataError&) {
        try {
            // A failed rollback is swallowed so that the rethrow passes the original error to the
            // caller.
            server.exec(QStringLiteral("ROLLBACK"));
        } catch (const DataError&) {
            // A lost session rolls back by itself.
        }
        throw;
    }
}

} // namespace

namespace ServerCopy {

QList<QPair<QString, int>> copy(const Database& files, PgSession& server, const QString& seat)
{
    QList<QPair<QString, int>> counts;
    // Checked before the transaction, so a database without the tables is refused with the list of
    // what it lacks.
    const QStringList missing = ServerSchema::missingTables(server);
    if (!missing.isEmpty())
        throw DataError(QStringLiteral("В базе (%1) нет таблиц программы (%2): сначала "
                                       "выполните «Vozaziz --server-init».")
                            .arg(server.where(), missing.join(QStringLiteral(", "))));
    inTransaction(server, [&] {
        // Only into an empty database: the settings row of a fresh one does not count.
        for (const TableDef* def : Schema::tableFiles()) {
            const qint64 rows =
                server.exec(QStringLiteral("SELECT count(*) FROM %1").arg(identifier(def->name)))
                    .number(0, 0);
            // The id table may hold one row, all others none: id with 1 row passes, Klient with 1
            // row throws before anything is written.
            if (rows > (def == &Schema::id() ? 1 : 0))
                throw DataError(QStringLiteral("В базе (%1) уже есть записи (таблица %2): "
                                               "копирование только в пустую базу, ничего не "
                                               "изменено.")
                                    .arg(server.where(), def->name));
        }
        for (const TableDef* def : Schema::tableFiles())
            counts.append({def->name, copyTable(files, server, *def, seat)});
        // The print log items are read from the PrintDaY file, into the table PrintLogItems names.
        counts.append(
            {PrintLogItems::tableName(),
             copyRows(files, server, Schema::printDay().fileName, PrintLogItems::tableName(),
                      {QStringLiteral("KodPrintDaY"), QStringLiteral("Zakaz"),
                       QStringLiteral("Opis"), QStringLiteral("Shpi"), QStringLiteral("Name"),
                       QStringLiteral("Adres"), QStringLiteral("IndexPost")})});
        // Both Shpi tables come from one Shpi.DB; a missing file or table counts as 0 rows.
        counts.append(
            {QStringLiteral("ShpiRange"),
             copyRows(files, server, QStringLiteral("Shpi.DB"), QStringLiteral("ShpiRange"),
                      {QStringLiteral("Kod"), QStringLiteral("First"), QStringLiteral("Count"),
                       QStringLiteral("Used"), QStringLiteral("Added")})});
        counts.append({QStringLiteral("Shpi"),
                       copyRows(files, server, QStringLiteral("Shpi.DB"), QStringLiteral("Shpi"),
                                {QStringLiteral("Value"), QStringLiteral("KodRange"),
                                 QStringLiteral("Issued"), QStringLiteral("KodKlient")})});
        // Numbers the server gives from now on follow the copied ones.
        for (const auto& [table, column] :
             {std::pair{QStringLiteral("user"), QStringLiteral("kod")},
              std::pair{QStringLiteral("shpirange"), QStringLiteral("kod")}})
            server.exec(QStringLiteral("SELECT setval(pg_get_serial_sequence($1, $2), "
                                       "COALESCE((SELECT MAX(%1) FROM %2), 0) + 1, false)")
                            .arg(identifier(column), identifier(table)),
                        {identifier(table), column});
    });
    // One count per schema table in tableFiles order, then the print log items, ShpiRange and
    // Shpi.
    return counts;
}

void replaceTables(const Database& files, PgSession& server, const QList<const TableDef*>& tables)
{
    inTransaction(server, [&] {
        // Each table is emptied by copyTable before its rows go in; copyTable gets an empty seat
        // here.
        for (const TableDef* def : tables)
            copyTable(files, server, *def, QString());
    });
}

} // namespace ServerCopy
