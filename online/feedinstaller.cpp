/*
 * Moves the files of a checked feed archive from the staging folder into use. checkTables opens
 * each table file in the staging folder through a Cursor with its TableDef and refuses the feed if
 * any open fails. install either moves every file into the db folder, or, on a server, copies the
 * id and info tables' rows into the server through ServerCopy and then moves only the other files.
 * moveIn keeps each replaced file in a .old subfolder of the staging folder and, on the first
 * failure, undoes its moves in reverse order.
 */
#include "online/feedinstaller.h"

#include "data/cursor.h"
#include "data/database.h"
#include "data/dataerror.h"
#include "data/pgsession.h"
#include "data/schema.h"
#include "data/servercopy.h"

#include <QDir>
#include <QFile>

namespace {

// Only the id and info file names map to a TableDef; any other name, such as info.txt or a
// picture, gives null and is handled as a plain file.
const TableDef* tableOf(const QString& fileName)
{
    if (fileName == Schema::id().fileName)
        return &Schema::id();
    if (fileName == Schema::info().fileName)
        return &Schema::info();
    return nullptr;
}

// A table file in WAL mode keeps recent commits beside it; an old log left next to a new
// file would be replayed into it.
void removeSidecars(const QString& path)
{
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
}

} // namespace

bool FeedInstaller::checkTables(const QString& stagingFolder, const QStringList& files,
                                QString* error)
{
    for (const QString& name : files) {
        const TableDef* table = tableOf(name);
        // Files that are not tables are not checked here.
        if (!table)
            continue;
        // Opening and closing through the Cursor reads the staging copy with the program's schema;
        // any DataError refuses the whole feed.
        Cursor probe(*table);
        try {
            probe.setStore(Database(stagingFolder).openTable(table->fileName, table->name));
            probe.open();
            probe.close();
        } catch (const DataError& e) {
            *error = QStringLiteral("Архив информации отклонён: таблица %1 не читается (%2)")
                         .arg(name, QString::fromUtf8(e.what()));
            return false;
        }
    }
    return true;
}

bool FeedInstaller::install(const QString& stagingFolder, const QStringList& files,
                            const Database& database, const QString& databaseFolder, QString* error)
{
    // On the table-files engine the tables are ordinary files in the db folder and move in with
    // the rest.
    if (database.engine() == Database::Engine::TableFiles)
        return moveIn(stagingFolder, files, databaseFolder, error);
    QList<const TableDef*> tables;
    QStringList others;
    for (const QString& name : files) {
        if (const TableDef* table = tableOf(name))
            tables.append(table);
        else
            others.append(name);
    }
    if (!tables.isEmpty()) {
        // A session of its own: the transaction never mixes with a bulk walk of the window's.
        QString problem;
        // A reach failure comes back as text in problem and is thrown as a DataError, so one
        // handler reports both kinds of failure.
        const Database server = Database::reach(database.settings(), databaseFolder, &problem);
        try {
            if (!problem.isEmpty())
                throw DataError(problem);
            // The server's tables are replaced before any file moves, so a failure here also
            // leaves the db folder untouched.
            ServerCopy::replaceTables(Database(stagingFolder), *server.session(), tables);
        } catch (const DataError& e) {
            *error = QStringLiteral("Архив информации не записан в базу данных (%1), ничего "
                                    "не изменено: %2")
                         .arg(database.session()->where(), e.message());
            return false;
        }
    }
    // After a successful server write only the non-table files move in.
    return moveIn(stagingFolder, others, databaseFolder, error);
}

bool FeedInstaller::moveIn(const QString& stagingFolder, const QStringList& files,
                           const QString& databaseFolder, QString* error)
{
    const QDir staging(stagingFolder);
    // The .old folder inside staging holds the replaced files; it is created even when nothing
    // will be replaced.
    const QDir backup(staging.filePath(QStringLiteral(".old")));
    if (!staging.mkpath(QStringLiteral(".old"))) {
        *error = QStringLiteral("Не удалось создать папку %1").arg(backup.path());
        return false;
    }
    struct Moved
    {
        QString target;
        QString saved; // where the old file waits; empty when there was none
    };
    QList<Moved> moved;
    // Undo runs newest first: each target is removed and, where an old file was saved, that file
    // is renamed back.
    auto rollBack = [&] {
        for (auto it = moved.crbegin(); it != moved.crend(); ++it) {
            QFile::remove(it->target);
            if (!it->saved.isEmpty())
                QFile::rename(it->saved, it->target);
        }
    };
    for (const QString& name : files) {
        const Database database(databaseFolder);
        // A file that findFile locates is replaced at its own path; otherwise the path comes from
        // filePath.
        QString target = database.findFile(name);
        if (target.isEmpty())
            target = database.filePath(name);
        Moved step{target, QString()};
        if (QFile::exists(target)) {
            step.saved = backup.filePath(name);
            // The old file moves into .old before the new one takes its place; if this rename
            // fails, the earlier moves are undone.
            if (!QFile::rename(target, step.saved)) {
                *error = QStringLiteral("Не удалось заменить %1").arg(target);
                rollBack();
                return false;
            }
        }
        // The step is recorded before the new file moves, so a failed move below still puts the
        // saved file back.
        moved.append(step);
        // Only table files get their -wal and -shm files removed.
        if (tableOf(name))
            removeSidecars(target);
        if (!QFile::rename(staging.filePath(name), target)) {
            *error = QStringLiteral("Не удалось записать %1").arg(target);
            rollBack();
            return false;
        }
    }
    return true;
}
