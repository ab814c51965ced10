/*
 * Builds empty database files from the schema. For each TableDef in Schema::tableFiles, createFile
 * deletes the old file and its companions, opens a connection, switches it to WAL, and runs the
 * CREATE TABLE and CREATE INDEX statements inside one transaction. After those files, it prepares
 * the print-log item table inside the print-day file and has ShpiStore create its tables in a file
 * of its own. The first failure stops the run and leaves its message in the optional error string.
 */
#include "tools/tablemaker.h"

#include "data/database.h"
#include "data/dataerror.h"
#include "data/printlogitems.h"
#include "data/schema.h"
#include "tracking/shpistore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Doubles any inner quote, so a"b becomes "a""b" and can never end the identifier early.
QString quoted(const QString& identifier)
{
    return u'"' + QString(identifier).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

void setError(QString* error, const QString& message)
{
    if (error)
        *error = message;
}

// Declared types are what the store reads back to learn each column's kind and size.
QString columnType(const FieldDef& field, const QString& keyField, QString* error)
{
    // An Integer field becomes the primary key only when its name equals def.keyField; with an
    // empty keyField every Integer stays plain.
    switch (field.type) {
    case FieldType::Integer:
        if (!keyField.isEmpty() && field.name == keyField)
            return QStringLiteral("INTEGER PRIMARY KEY");
        return QStringLiteral("INTEGER");
    case FieldType::AutoIncrement:
        return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    case FieldType::SmallInt:
        return QStringLiteral("SMALLINT");
    case FieldType::Text:
        // A Text field needs a positive size: size 40 gives VARCHAR(40), while size 0 or below is
        // an error.
        if (field.size <= 0) {
            setError(error, QStringLiteral("text field %1 has no size").arg(field.name));
            return {};
        }
        return QStringLiteral("VARCHAR(%1)").arg(field.size);
    case FieldType::Boolean:
        return QStringLiteral("BOOLEAN");
    case FieldType::Date:
        return QStringLiteral("DATE");
    case FieldType::Time:
        return QStringLiteral("TIME");
    case FieldType::Memo:
        return QStringLiteral("TEXT");
    case FieldType::Picture:
        return QStringLiteral("BLOB");
    }
    // Reached only when field.type holds a value outside every case above.
    setError(error, QStringLiteral("field %1 has an unknown type").arg(field.name));
    return {};
}

QString createTableSql(const TableDef& def, QString* error)
{
    QStringList columns;
    for (const FieldDef& field : def.storedFields()) {
        const QString type = columnType(field, def.keyField, error);
        // An empty type means columnType has already set the error, so the empty SQL returned here
        // tells the caller to stop.
        if (type.isEmpty())
            return {};
        columns.append(quoted(field.name) + u' ' + type);
    }
    // For example, table T with one Text field N of size 40 gives CREATE TABLE "T" ("N"
    // VARCHAR(40)).
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(quoted(def.name), columns.join(u", "));
}

QStringList createIndexSql(const TableDef& def)
{
    QStringList statements;
    for (const IndexDef& index : def.indexes) {
        QStringList parts;
        for (const QString& field : index.fields)
            parts.append(index.descending ? quoted(field) + QStringLiteral(" DESC")
                                          : quoted(field));
        statements.append(QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                              .arg(quoted(index.name), quoted(def.name), parts.join(u", ")));
    }
    return statements;
}

} // namespace

bool TableMaker::createAll(const QString& dbFolder, QString* error)
{
    // The driver is checked first, so a missing driver leaves the disk untouched.
    if (!Database::isAvailable()) {
        setError(error,
                 QStringLiteral("the Qt driver %1 is not available").arg(Database::driverName()));
        return false;
    }
    // Besides creating the path, this also checks that it really is a folder.
    if (!QDir().mkpath(dbFolder) || !QFileInfo(dbFolder).isDir()) {
        setError(error, QStringLiteral("cannot create the folder %1").arg(dbFolder));
        return false;
    }
    if (!QFileInfo(dbFolder).isWritable()) {
        setError(error, QStringLiteral("the folder %1 is not writable").arg(dbFolder));
        return false;
    }
    const Database database(dbFolder);
    // Stops at the first table that fails; files made before it stay in place.
    for (const TableDef* def : Schema::tableFiles()) {
        if (!createFile(database, *def, error))
            return false;
    }
    // Beside the log's own table, in its file: what each logged item was and where it went.
    try {
        PrintLogItems::prepareFile(database.filePath(Schema::printDay().fileName));
    } catch (const DataError& e) {
        setError(error, e.message());
        return false;
    }
    // The identifier tables live in a file of their own, made by their store.
    if (!removeOld(database.filePath(ShpiStore::fileName()), error))
        return false;
    try {
        ShpiStore::createTables(database);
    } catch (const DataError& e) {
        setError(error, e.message());
        return false;
    }
    return true;
}

// A stale write-ahead log left beside an old file would be replayed into the new one,
// so the old file goes together with its companions.
bool TableMaker::removeOld(const QString& path, QString* error)
{
    // The empty suffix stands for the file itself; a file that does not exist is skipped.
    for (const QString& suffix :
         {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")}) {
        const QString file = path + suffix;
        if (QFileInfo::exists(file) && !QFile::remove(file)) {
            setError(error, QStringLiteral("cannot remove the old file %1").arg(file));
            return false;
        }
    }
    return true;
}

bool TableMaker::createFile(const Database& database, const TableDef& def, QString* error)
{
    const QString path = database.filePath(def.fileName);
    if (!removeOld(path, error))
        return false;

    QString sqlError;
    const QString tableSql = createTableSql(def, &sqlError);
    if (tableSql.isEmpty()) {
        setError(error, QStringLiteral("%1: %2").arg(def.fileName, sqlError));
        return false;
    }
    // BEGIN and COMMIT make the table, its indexes and the seed row appear together or not at all.
    QStringList statements{QStringLiteral("BEGIN"), tableSql};
    statements += createIndexSql(def);
    // The id table is the one-row settings table; the vendor fills it in later.
    if (&def == &Schema::id())
        statements.append(QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoted(def.name)));
    statements.append(QStringLiteral("COMMIT"));

    bool ok = false;
    {
        // The connection ends with this block, before the cleanup below deletes the file.
        const auto connection =
            database.connection(path, DbConnection::Mode::ReadWrite, QStringLiteral("tablemaker"));
        if (!connection->open()) {
            sqlError = connection->lastError();
        } else {
            QSqlQuery query(connection->database());
            // Must run outside a transaction; the mode is kept in the file itself.
            if (!query.exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !query.next() ||
                query.value(0).toString().compare(u"wal", Qt::CaseInsensitive) != 0) {
                sqlError = QStringLiteral("cannot switch to WAL journal mode: ") +
                           query.lastError().text();
            } else {
                ok = true;
                for (const QString& statement : std::as_const(statements)) {
                    // The first failing statement stops the loop, and its text goes into the
                    // message.
                    if (!query.exec(statement)) {
                        sqlError = statement + QStringLiteral(": ") + query.lastError().text();
                        ok = false;
                        break;
                    }
                }
            }
        }
    }
    if (!ok) {
        setError(error, QStringLiteral("cannot create %1: %2").arg(path, sqlError));
        QString ignored;
        // Its own error is ignored, so the message set above is the one reported.
        removeOld(path, &ignored); // no half-made table file is left behind
    }
    return ok;
}
