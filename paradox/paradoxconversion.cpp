/*
 * Converts the Paradox tables of an old installation into this program's SQLite tables.
 * readTables() runs each schema table file found in Paradox format through the isolated reader and
 * the field map, keeping converted rows in memory and reporting rows that fail. For a local data
 * folder, convert() builds fresh tables in a staging folder, links or copies every other file of
 * the data folder into it, sets the replaced originals aside in a dated subfolder, and swaps the
 * staging folder in with FolderExchange. convertToServer() builds the tables in a temporary folder
 * and copies them to the server. The step hook is called at "read", "built" and "exchanged".
 */
#include "paradox/paradoxconversion.h"

#include "data/database.h"
#include "data/dataerror.h"
#include "data/schema.h"
#include "data/servercopy.h"
#include "data/sqlitetablestore.h"
#include "online/editorpassword.h"
#include "paradox/folderexchange.h"
#include "paradox/isolatedparadoxreader.h"
#include "paradox/paradoxfieldmap.h"
#include "paradox/paradoxheader.h"
#include "tools/tablemaker.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

std::function<void(const char*)>& stepHook()
{
    // Empty by default, so step() does nothing unless setStepHook installed a callback.
    static std::function<void(const char*)> hook;
    return hook;
}

void step(const char* name)
{
    if (stepHook())
        stepHook()(name);
}

struct Converted
{
    const TableDef* def;
    QStringList columns;
    QList<QVariantList> rows;
};

// The table a file belongs to: a table file or one of its companions (Paradox's index,
// memo and validity files, SQLite's journals), as "klient" for "Klient.MB" or
// "Klient.DB-wal"; empty for any other file ("info.txt" is no part of the table info).
QString tableStem(const QString& fileName)
{
    // Matched against the text after the first dot only: "Klient.X0A" and "Klient.DB-wal" both
    // give "klient", "info.txt" gives empty, and a name starting with a dot gives empty.
    static const QRegularExpression companion(
        QStringLiteral("^(DB|PX|MB|VAL|TV|FAM|SET|[XY][0-9A-F]{2}|[XY]G[0-9A-F])"
                       "(-(WAL|SHM|JOURNAL))?$"),
        QRegularExpression::CaseInsensitiveOption);
    const qsizetype dot = fileName.indexOf(u'.');
    if (dot <= 0 || !companion.match(fileName.mid(dot + 1)).hasMatch())
        return {};
    return fileName.left(dot).toLower();
}

// The old program kept the information editor's password as typed; ours keeps only its hash.
void hashPassword(const Converted& table, QVariantList* values)
{
    // The password column is the first field of the id table's definition; a table of another
    // kind, or a field map without that column, is left alone.
    const int at = int(table.columns.indexOf(Schema::id().fields.constFirst().name));
    if (table.def != &Schema::id() || at < 0)
        return;
    const QString password = values->at(at).toString().trimmed();
    // An empty password stays empty, and a value that is already a hash is not hashed again.
    if (!password.isEmpty() && !EditorPassword::isHash(password))
        (*values)[at] = EditorPassword::hash(password);
}

bool readTable(const TableDef& def, const QString& path, Converted* out,
               ParadoxConversionReport* report, QString* error)
{
    const QString file = QFileInfo(path).fileName();
    ParadoxTable table;
    QString reason;
    ParadoxFieldMap map;
    // A failure of the reader or of the field map stops the whole conversion, while a bad row only
    // goes to the report.
    if (!IsolatedParadoxReader::read(path, &table, &reason) || !map.build(def, table, &reason)) {
        *error = QStringLiteral("%1: %2").arg(file, reason);
        return false;
    }
    out->def = &def;
    out->columns = map.columns();
    out->rows.reserve(table.rows.size());
    for (qsizetype i = 0; i < table.rows.size(); ++i) {
        QVariantList values;
        // Rows are numbered from 1 in the report, so the third row read is reported as "запись 3".
        if (map.row(table.rows[i], &values, &reason)) {
            hashPassword(*out, &values);
            out->rows.append(std::move(values));
        } else
            report->skippedRows.append(
                QStringLiteral("%1, запись %2: %3").arg(file).arg(i + 1).arg(reason));
        // Each source row is released once converted, so the table is not held twice in memory.
        table.rows[i] = {};
    }
    report->tables.append({file, int(out->rows.size())});
    return true;
}

void store(const QString& folder, const Converted& table)
{
    SqliteTableStore store(folder, table.def->fileName, table.def->name);
    store.open();
    store.beginBatch();
    try {
        // The settings table is made with its one blank row; the old row takes its place.
        if (table.def == &Schema::id() && !table.rows.isEmpty()) {
            QList<qint64> blank;
            store.loadAll(
                [&blank](qint64 rowId, const TableStore::LoadedRow&) { blank.append(rowId); });
            for (qint64 rowId : std::as_const(blank))
                store.remove(rowId);
        }
        for (const QVariantList& row : table.rows)
            store.insert(table.columns, row);
        store.commitBatch();
    } catch (...) {
        store.rollbackBatch();
        throw;
    }
    store.close();
}

QString keptFolderName(const QString& dataFolder)
{
    const QString base = QStringLiteral("paradox-") + QDate::currentDate().toString(Qt::ISODate);
    QString name = base;
    // A second conversion on the same day gets "paradox-<date>-2", then "-3", checked against the
    // data folder whose subfolders are carried over.
    for (int n = 2; QFileInfo::exists(QDir(dataFolder).filePath(name)); ++n)
        name = base + QStringLiteral("-%1").arg(n);
    return name;
}

// Removes a file the table tool made where the old folder has one of the same name, with
// its journal companions.
void makeRoomFor(const QDir& staging, const QString& name)
{
    const QStringList entries = staging.entryList(QDir::Files | QDir::Hidden);
    for (const QString& entry : entries) {
        // The part before the first '-' is compared, so "Klient.DB-wal" is removed along with
        // "Klient.DB" when the data folder carries a "Klient.DB".
        const QString main = entry.section(u'-', 0, 0);
        if (main.compare(name, Qt::CaseInsensitive) == 0)
            QFile::remove(staging.filePath(entry));
    }
}

bool carryOver(const QString& dataFolder, const QString& staging, const QString& kept,
               const QSet<QString>& replaced, QString* error)
{
    const QDir from(dataFolder);
    const QDir to(staging);
    if (!to.mkpath(kept)) {
        *error = QStringLiteral("не удалось создать папку %1").arg(kept);
        return false;
    }
    const QStringList entries =
        from.entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString& name : entries) {
        const QString path = from.filePath(name);
        bool ok = true;
        // Subfolders are carried over whole, file by file, including earlier paradox-<date>
        // folders.
        if (QFileInfo(path).isDir()) {
            QDirIterator it(path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (ok && it.hasNext()) {
                const QString file = it.next();
                const QString target = to.filePath(name + u'/' + QDir(path).relativeFilePath(file));
                ok = QDir().mkpath(QFileInfo(target).path()) && FolderExchange::keep(file, target);
            }
        } else if (replaced.contains(tableStem(name))) {
            ok = FolderExchange::keep(path, to.filePath(kept + u'/' + name));
        } else {
            // Any other file takes the place of a same-named one the table tool made, so tables
            // the Paradox folder lacked keep their current data.
            makeRoomFor(to, name);
            ok = FolderExchange::keep(path, to.filePath(name));
        }
        if (!ok) {
            *error =
                QStringLiteral("не удалось перенести «%1»").arg(QDir::toNativeSeparators(path));
            return false;
        }
    }
    return true;
}

// Reads and checks every Paradox table of the folder; false with the reason when one fails
// or there is none.
bool readTables(const QString& sourceFolder, QList<Converted>* tables, QSet<QString>* replaced,
                ParadoxConversionReport* report, QString* error)
{
    *report = ParadoxConversionReport();
    for (const TableDef* def : Schema::tableFiles()) {
        const QString path = SqliteTableStore::findFile(sourceFolder, def->fileName);
        // A schema file that is missing or not in Paradox format, such as one already converted,
        // is skipped.
        if (path.isEmpty() || !ParadoxHeader::isParadoxTable(path))
            continue;
        Converted table;
        if (!readTable(*def, path, &table, report, error))
            return false;
        tables->append(std::move(table));
        // Stems are lowercase, so carryOver matches the data folder's files of this table whatever
        // their case.
        replaced->insert(tableStem(def->fileName));
    }
    if (tables->isEmpty()) {
        *error = QStringLiteral("в папке «%1» нет таблиц Paradox")
                     .arg(QDir::toNativeSeparators(sourceFolder));
        return false;
    }
    // Reached only when every table was read, so the hook sees "read" only on success.
    step("read");
    return true;
}

// Our blank tables made in the folder and filled with the converted rows; false with the
// reason.
bool buildTables(const QString& folder, const QList<Converted>& tables, QString* error)
{
    QString reason;
    if (!TableMaker::createAll(folder, &reason)) {
        *error = QStringLiteral("не удалось создать новые таблицы: %1").arg(reason);
        return false;
    }
    try {
        for (const Converted& table : tables)
            store(folder, table);
    } catch (const DataError& e) {
        *error = QStringLiteral("не удалось записать новые таблицы: %1").arg(e.message());
        return false;
    }
    return true;
}

} // namespace

void ParadoxConversion::setStepHook(const std::function<void(const char*)>& hook)
{
    stepHook() = hook;
}

QStringList ParadoxConversion::paradoxTables(const QString& folder)
{
    QStringList found;
    for (const TableDef* def : Schema::tableFiles()) {
        const QString path = SqliteTableStore::findFile(folder, def->fileName);
        if (!path.isEmpty() && ParadoxHeader::isParadoxTable(path))
            found.append(QFileInfo(path).fileName());
    }
    return found;
}

bool ParadoxConversion::convert(const QString& sourceFolder, const QString& dataFolder,
                                ParadoxConversionReport* report, QString* error)
{
    QList<Converted> tables;
    QSet<QString> replaced;
    if (!readTables(sourceFolder, &tables, &replaced, report, error))
        return false;

    // Leftovers of an interrupted run are cleared first, so the staging path is free and an old
    // data folder is back in place.
    FolderExchange::clearLeftovers(dataFolder);
    const QString staging = FolderExchange::stagingPath(dataFolder);
    if (!buildTables(staging, tables, error)) {
        QDir(staging).removeRecursively();
        return false;
    }
    report->keptFolder = keptFolderName(dataFolder);
    if (!carryOver(dataFolder, staging, report->keptFolder, replaced, error)) {
        QDir(staging).removeRecursively();
        return false;
    }
    // Reported while the data folder is still the old one.
    step("built");
    // On failure exchange() leaves the data folder as it was, so removing the staging folder is
    // all that is left.
    if (!FolderExchange::exchange(staging, dataFolder, error)) {
        QDir(staging).removeRecursively();
        return false;
    }
    step("exchanged");
    return true;
}

bool ParadoxConversion::convertToServer(const QString& sourceFolder, const Database& server,
                                        ParadoxConversionReport* report, QString* error)
{
    QList<Converted> tables;
    QSet<QString> replaced;
    if (!readTables(sourceFolder, &tables, &replaced, report, error))
        return false;
    // Our tables are built as files first, and go to the server the way a copy of an
    // installation does: into an empty database, in one transaction.
    const QTemporaryDir folder;
    if (!folder.isValid()) {
        *error = QStringLiteral("не удалось создать временную папку: %1").arg(folder.errorString());
        return false;
    }
    if (!buildTables(folder.path(), tables, error))
        return false;
    try {
        // Database(folder.path()) opens the built files as a local installation, the source of the
        // copy.
        ServerCopy::copy(Database(folder.path()), *server.session(), server.settings().seat);
    } catch (const DataError& e) {
        *error = e.message();
        return false;
    }
    return true;
}
