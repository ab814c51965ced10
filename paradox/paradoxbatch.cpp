/*
 * Command-line conversion of a folder of Paradox tables. run() checks the source folder and opens
 * the installation's database from marvento.ini and its db folder, then sends a PostgreSQL
 * installation to toServer() and otherwise converts into the local data folder with
 * ParadoxConversion, printing the result through printOutcome(). Every refusal or failure returns
 * 1 with a message on err; a finished conversion returns 0 and prints the per-table counts on out.
 */
#include "paradox/paradoxbatch.h"

#include "data/database.h"
#include "data/dataerror.h"
#include "data/pgsession.h"
#include "data/schema.h"
#include "data/sqlitetablestore.h"
#include "paradox/paradoxconversion.h"
#include "paradox/paradoxheader.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace {

// Recipients already in our own table of the data folder.
qint64 recipientsIn(const QString& dataFolder)
{
    const QString path = SqliteTableStore::findFile(dataFolder, Schema::klient().fileName);
    // No klient file, or one still in Paradox format, counts as no recipients, so an installation
    // whose tables are not yet converted is not blocked.
    if (path.isEmpty() || ParadoxHeader::isParadoxTable(path))
        return 0;
    SqliteTableStore store(dataFolder, Schema::klient().fileName, Schema::klient().name);
    store.open();
    qint64 count = 0;
    // Rows are counted by loading each one; their contents are ignored.
    store.loadAll([&count](qint64, const TableStore::LoadedRow&) { ++count; });
    store.close();
    return count;
}

// The outcome as the batch prints it: the reason of a failure, or the rows per table, the
// rows left out and where the rows went.
int printOutcome(bool converted, const ParadoxConversionReport& report, const QString& error,
                 const QString& where, QTextStream& out, QTextStream& err)
{
    if (!converted) {
        err << QStringLiteral("Преобразование не выполнено, ничего не изменено. ") << error
            << Qt::endl;
        // Only a failure goes to err; on success the counts, the skipped rows and the destination
        // all go to out.
        return 1;
    }
    for (const ParadoxConversionReport::Table& table : std::as_const(report.tables))
        out << QStringLiteral("%1: преобразовано записей: %2").arg(table.fileName).arg(table.rows)
            << Qt::endl;
    for (const QString& row : std::as_const(report.skippedRows))
        out << QStringLiteral("Не преобразована: ") << row << Qt::endl;
    out << where << Qt::endl;
    return 0;
}

// The office's tables on the server are shared: they are filled once, never replaced.
int toServer(const QString& sourceFolder, bool replace, const Database& server, QTextStream& out,
             QTextStream& err)
{
    // Checked before any table is read, so a --replace against a server fails at once.
    if (replace) {
        err << QStringLiteral("Таблицы в базе данных (%1) не заменяются: преобразованные "
                              "записываются только в пустую базу. Уберите --replace.")
                   .arg(server.session()->where())
            << Qt::endl;
        return 1;
    }
    ParadoxConversionReport report;
    QString error;
    const bool converted =
        ParadoxConversion::convertToServer(sourceFolder, server, &report, &error);
    return printOutcome(
        converted, report, error,
        QStringLiteral("Записи перенесены в базу данных (%1).").arg(server.session()->where()), out,
        err);
}

} // namespace

int ParadoxBatch::run(const QString& sourceFolder, bool replace, const QString& baseFolder,
                      QTextStream& out, QTextStream& err)
{
    if (!QFileInfo(sourceFolder).isDir()) {
        err << QStringLiteral("Папка «%1» не найдена.").arg(QDir::toNativeSeparators(sourceFolder))
            << Qt::endl;
        return 1;
    }
    const QDir base(baseFolder);
    const QString dataFolder = base.filePath(QStringLiteral("db"));
    QString problem;
    const Database database =
        Database::open(base.filePath(QStringLiteral("marvento.ini")), dataFolder, &problem);
    // Any problem text from Database::open stops the run, whatever database value came back.
    if (!problem.isEmpty()) {
        err << problem << Qt::endl;
        return 1;
    }
    if (database.engine() == Database::Engine::PostgreSql)
        return toServer(sourceFolder, replace, database, out, err);
    // With replace the recipient check is skipped; the existing tables are swapped out and kept in
    // the folder the report names.
    if (!replace) {
        qint64 recipients = 0;
        try {
            recipients = recipientsIn(dataFolder);
        } catch (const DataError& e) {
            err << QStringLiteral("Таблица получателей не открывается: %1").arg(e.message())
                << Qt::endl;
            return 1;
        }
        // Even one recipient refuses the run without replace; with 3 recipients the message reads
        // "(3)".
        if (recipients > 0) {
            err << QStringLiteral("В папке db уже есть получатели (%1); чтобы заменить таблицы "
                                  "преобразованными, добавьте --replace.")
                       .arg(recipients)
                << Qt::endl;
            return 1;
        }
    }
    ParadoxConversionReport report;
    QString error;
    const bool converted = ParadoxConversion::convert(sourceFolder, dataFolder, &report, &error);
    return printOutcome(
        converted, report, error,
        QStringLiteral("Прежние таблицы сохранены в папке db/%1.").arg(report.keptFolder), out,
        err);
}
