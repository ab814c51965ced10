/*
 * Keeps, for each print log row, the item details the log table lacks, in a side table either
 * inside the log's SQLite file or on the server through the log table's own session. The static
 * prepare(), under an immediate write transaction, accepts a file that already has the item table
 * with every written column, or one holding only the log table, in which case it creates the item
 * table; either way it adds the delete trigger and commits. prepareFile() runs the same steps
 * through a temporary connection of its own. The constructor picks server or file mode from the
 * cursor's store, and write() then inserts or replaces one row per log key. Every failure throws
 * DataError labelled with the file path or the server's where().
 */
#include "data/printlogitems.h"

#include "data/cursor.h"
#include "data/dataerror.h"
#include "data/pgsession.h"
#include "data/pgtablestore.h"
#include "data/serverschema.h"
#include "data/sqlitetablestore.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace {

// The table the trigger listens on, and the only table a file may hold before the item table is
// added.
const QString kLogTable = QStringLiteral("PrintDaY");
// The order matters: write() binds its values in this order, and the server upsert leaves the
// first (the key) out of its update list.
const QStringList kColumns{QStringLiteral("KodPrintDaY"), QStringLiteral("Zakaz"),
                           QStringLiteral("Opis"),        QStringLiteral("Shpi"),
                           QStringLiteral("Name"),        QStringLiteral("Adres"),
                           QStringLiteral("IndexPost")};

QString createSql()
{
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (KodPrintDaY INTEGER PRIMARY KEY, "
                          "Zakaz INTEGER NOT NULL DEFAULT 0, Opis INTEGER NOT NULL DEFAULT 0, "
                          "Shpi TEXT, Name TEXT NOT NULL DEFAULT '', "
                          "Adres TEXT NOT NULL DEFAULT '', IndexPost TEXT NOT NULL DEFAULT '')")
        .arg(PrintLogItems::tableName());
}

// A log row that goes (its recipient deleted with the log) takes its item with it, in the
// same transaction, whoever deletes it: the addressee is not kept past the log.
QString triggerSql()
{
    // IF NOT EXISTS lets prepare() run this on every call; OLD.Kod is the deleted log row's key,
    // matched against the item's KodPrintDaY.
    return QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1Gone AFTER DELETE ON %2 BEGIN "
                          "DELETE FROM %1 WHERE KodPrintDaY = OLD.Kod; END")
        .arg(PrintLogItems::tableName(), kLogTable);
}

// The detail is appended after ". " only when it is non-empty, so ("a.db", "x") gives just the
// label, a colon and "x".
[[noreturn]] void fail(const QString& label, const QString& what, const QString& detail = {})
{
    throw DataError(
        QStringLiteral("Журнал отправлений %1: %2%3")
            .arg(label, what, detail.isEmpty() ? QString() : QStringLiteral(". ") + detail));
}

QStringList tablesOf(const QSqlDatabase& db, const QString& label)
{
    QSqlQuery query(db);
    // The underscore is escaped because it is a LIKE wildcard; this leaves out SQLite's own
    // tables, such as sqlite_sequence, which would otherwise count as foreign.
    if (!query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND "
                                   "name NOT LIKE 'sqlite\\_%' ESCAPE '\\'")))
        fail(label, QStringLiteral("файл не читается"), query.lastError().text());
    QStringList tables;
    while (query.next())
        tables.append(query.value(0).toString());
    return tables;
}

// Stored as printed; an empty field is an empty text, never NULL.
QString asStored(const QString& text)
{
    // A null QString would bind as NULL and break the NOT NULL columns, so it becomes an empty
    // text.
    return text.isNull() ? QStringLiteral("") : text;
}

bool containsName(const QStringList& names, const QString& name)
{
    // Case-insensitive, as SQLite matches table and column names.
    return names.contains(name, Qt::CaseInsensitive);
}

// The table is ours only with every column we write.
void checkColumns(const QSqlDatabase& db, const QString& label)
{
    QSqlQuery query(db);
    // Column 1 of table_info is the column's name; extra columns are allowed, and only a missing
    // one fails.
    if (!query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(PrintLogItems::tableName())))
        fail(label, QStringLiteral("файл не читается"), query.lastError().text());
    QStringList present;
    while (query.next())
        present.append(query.value(1).toString());
    for (const QString& column : kColumns) {
        if (!containsName(present, column))
            fail(label, QStringLiteral("таблица %1 в нём устроена не так, как её ведёт программа "
                                       "(нет поля %2); программа её не изменяет")
                            .arg(PrintLogItems::tableName(), column));
    }
}

} // namespace

void PrintLogItems::prepare(const QSqlDatabase& logFile, const QString& fileLabel)
{
    QSqlDatabase db = logFile;
    // Look and add under one write lock, so that no other writer adds a table in between.
    QSqlQuery begin(db);
    // Takes the write lock at once rather than at the first write, so the table list read below
    // cannot go stale before the CREATE.
    if (!begin.exec(QStringLiteral("BEGIN IMMEDIATE")))
        fail(fileLabel, QStringLiteral("файл занят или недоступен для записи"),
             begin.lastError().text());
    bool committed = false;
    // Any throw from fail() below leaves committed false, so the guard rolls back and no half-made
    // table or trigger stays; it also fires if COMMIT itself fails.
    const auto rollback = qScopeGuard([&db, &committed] {
        if (!committed)
            QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
    });
    const QStringList tables = tablesOf(db, fileLabel);
    if (containsName(tables, tableName())) {
        checkColumns(db, fileLabel);
    } else {
        if (!containsName(tables, kLogTable))
            fail(fileLabel, QStringLiteral("в файле нет таблицы журнала %1").arg(kLogTable));
        QStringList foreign;
        // The item table is absent in this branch, so every table other than the log counts as
        // foreign.
        for (const QString& table : tables) {
            if (table.compare(kLogTable, Qt::CaseInsensitive) != 0)
                foreign.append(table);
        }
        // Never add to a file that holds something we did not put there.
        if (!foreign.isEmpty())
            fail(fileLabel,
                 QStringLiteral("в файле есть таблицы, которых программа не создавала (%1); "
                                "программа не добавляет в него свои, поэтому не может записать "
                                "вид, ШПИ и адрес отправлений")
                     .arg(foreign.join(QStringLiteral(", "))));
        QSqlQuery create(db);
        if (!create.exec(createSql()))
            fail(fileLabel, QStringLiteral("не удалось добавить таблицу %1").arg(tableName()),
                 create.lastError().text());
    }
    // Runs in both branches, so a file whose item table exists without the trigger gets it too.
    QSqlQuery trigger(db);
    if (!trigger.exec(triggerSql()))
        fail(fileLabel, QStringLiteral("не удалось добавить правило удаления"),
             trigger.lastError().text());
    QSqlQuery commit(db);
    if (!commit.exec(QStringLiteral("COMMIT")))
        fail(fileLabel, QStringLiteral("не удалось сохранить"), commit.lastError().text());
    committed = true;
}

void PrintLogItems::prepareFile(const QString& path)
{
    if (!QFileInfo(path).isFile())
        fail(QDir::toNativeSeparators(path), QStringLiteral("файл не найден"));
    // A fresh connection name per call, so it cannot clash with any connection already registered.
    const QString name =
        QStringLiteral("printlogitems-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The error is kept rather than thrown, so that the connection is closed and removed first.
    QString problem;
    {
        // The handle lives only inside this block: removeDatabase() below expects no QSqlDatabase
        // still referring to the connection.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        if (!db.open()) {
            problem = db.lastError().text();
        } else {
            try {
                prepare(db, QDir::toNativeSeparators(path));
            } catch (const DataError& e) {
                problem = e.message();
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    if (!problem.isEmpty())
        throw DataError(problem);
}

PrintLogItems::PrintLogItems(Cursor& printDay)
{
    // A closed server cursor falls through and throws below, since its store is not a
    // SqliteTableStore.
    if (auto* server = dynamic_cast<PgTableStore*>(printDay.store()); server && printDay.isOpen()) {
        m_server = server->session();
        m_label = m_server->where();
        return;
    }
    auto* store = dynamic_cast<SqliteTableStore*>(printDay.store());
    if (!printDay.isOpen() || !store || !store->isOpen())
        throw DataError(
            QStringLiteral("Таблица %1 закрыта: операция невозможна").arg(printDay.tableName()));
    // Writes share the cursor's connection, so they join whatever transaction its batch has open.
    m_db = store->database();
    m_label = QDir::toNativeSeparators(store->filePath());
}

PrintLogItems::~PrintLogItems() = default;

void PrintLogItems::prepare()
{
    // On a server there is nothing to do.
    if (!m_server)
        prepare(m_db, m_label);
}

void PrintLogItems::write(const Item& item)
{
    if (m_server) {
        QStringList names, updates;
        for (const QString& column : kColumns) {
            names.append(ServerSchema::identifier(column));
            updates.append(ServerSchema::identifier(column) + QStringLiteral(" = EXCLUDED.") +
                           ServerSchema::identifier(column));
        }
        try {
            // On a key conflict every column but the key (updates.mid(1)) takes the new value:
            // writing key 5 twice leaves the second item's six values.
            m_server->exec(QStringLiteral("INSERT INTO %1 (%2) VALUES ($1, $2, $3, $4, $5, $6, $7) "
                                          "ON CONFLICT (kodprintday) DO UPDATE SET %3")
                               .arg(ServerSchema::identifier(tableName()),
                                    names.join(QStringLiteral(", ")),
                                    updates.mid(1).join(QStringLiteral(", "))),
                           {item.kodPrintDay, item.zakaz ? 1 : 0, item.opis ? 1 : 0,
                            item.shpi.isEmpty() ? QVariant() : QVariant(item.shpi),
                            asStored(item.name), asStored(item.adres), asStored(item.indexPost)});
        } catch (const DataError& e) {
            // The server's error becomes the detail after the common message.
            fail(m_label, QStringLiteral("не удалось записать вид, ШПИ и адрес отправления"),
                 e.message());
        }
        return;
    }
    // Prepared on the first write and reused for every later one on this connection.
    if (!m_insert) {
        m_insert = std::make_unique<QSqlQuery>(m_db);
        // OR REPLACE gives a repeated key the same effect as the server's upsert.
        if (!m_insert->prepare(
                QStringLiteral("INSERT OR REPLACE INTO %1 (%2) VALUES (?, ?, ?, ?, ?, ?, ?)")
                    .arg(tableName(), kColumns.join(QStringLiteral(", ")))))
            fail(m_label, QStringLiteral("не удалось записать вид, ШПИ и адрес отправления"),
                 m_insert->lastError().text());
    }
    QSqlQuery& query = *m_insert;
    query.addBindValue(item.kodPrintDay);
    query.addBindValue(item.zakaz ? 1 : 0);
    query.addBindValue(item.opis ? 1 : 0);
    // Unlike the other texts, an empty postal identifier is stored as NULL.
    query.addBindValue(item.shpi.isEmpty() ? QVariant() : QVariant(item.shpi));
    query.addBindValue(asStored(item.name));
    query.addBindValue(asStored(item.adres));
    query.addBindValue(asStored(item.indexPost));
    if (!query.exec())
        fail(m_label, QStringLiteral("не удалось записать вид, ШПИ и адрес отправления"),
             query.lastError().text());
}
