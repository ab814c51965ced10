/*
 * Three start-up checks, each returning false when the start must end after the user is told
 * through Prompter. The lock check refuses only when another program holds the folder. The
 * database check turns a non-empty problem from Database::open into an error box. The Paradox
 * check asks before converting old tables in place, then reports what was converted and which rows
 * were skipped.
 */
#include "app/startguard.h"

#include "data/database.h"
#include "data/datafolderlock.h"
#include "paradox/folderexchange.h"
#include "paradox/paradoxconversion.h"
#include "platform/prompter.h"

#include <QCursor>
#include <QDir>
#include <QGuiApplication>

bool lockDataFolderOrRefuse(DataFolderLock& lock, QWidget* parent)
{
    // Any other acquire result, including failing to make the lock, lets the start go on.
    if (lock.acquire() != DataFolderLock::Result::HeldByAnother)
        return true;
    Prompter::instance().error(parent, lock.refusal());
    return false;
}

bool openDatabaseOrEnd(const QString& baseFolder, QWidget* parent, Database* database)
{
    const QDir base(baseFolder);
    QString problem;
    *database = Database::open(base.filePath(QStringLiteral("marvento.ini")),
                               base.filePath(QStringLiteral("db")), &problem);
    // Only the problem text decides; a non-empty one ends the start.
    if (problem.isEmpty())
        return true;
    Prompter::instance().error(parent, problem);
    return false;
}

bool convertParadoxOrEnd(const QString& dataFolder, QWidget* parent)
{
    // clearLeftovers runs on every start, even when no Paradox tables are found afterwards.
    FolderExchange::clearLeftovers(dataFolder);
    const QStringList tables = ParadoxConversion::paradoxTables(dataFolder);
    if (tables.isEmpty())
        return true;
    Prompter& prompter = Prompter::instance();
    if (!prompter.confirm(parent,
                          QStringLiteral("В папке db таблицы прежней программы (формат Paradox): "
                                         "%1.\n\nПреобразовать их для этой программы? Исходные "
                                         "файлы будут перенесены в папку db/paradox-<дата>.\n"
                                         "Без преобразования программа будет закрыта.")
                              .arg(tables.join(QStringLiteral(", ")))))
        return false;
    ParadoxConversionReport report;
    QString error;
    // The wait cursor covers only the conversion and is restored before any message box appears.
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    // Source and target are the same folder; the conversion moves the old files into the kept
    // folder named in report.
    const bool converted = ParadoxConversion::convert(dataFolder, dataFolder, &report, &error);
    QGuiApplication::restoreOverrideCursor();
    if (!converted) {
        prompter.error(parent,
                       QStringLiteral("Таблицы не преобразованы, ничего не изменено.\n") + error);
        return false;
    }
    QStringList lines;
    for (const ParadoxConversionReport::Table& table : std::as_const(report.tables))
        lines.append(QStringLiteral("%1: записей %2").arg(table.fileName).arg(table.rows));
    QString text =
        QStringLiteral("Таблицы преобразованы:\n") + lines.join(u'\n') +
        QStringLiteral("\n\nИсходные файлы перенесены в папку db/%1.").arg(report.keptFolder);
    if (!report.skippedRows.isEmpty()) {
        // A long list is cut: the full one is in the kept files and the batch command.
        constexpr int kShown = 20;
        // With 35 skipped rows the heading says 35, the first 20 are listed and a line of dots
        // follows; with exactly 20, no dots.
        text += QStringLiteral("\n\nНе перенесены записи (%1):\n").arg(report.skippedRows.size()) +
                report.skippedRows.mid(0, kShown).join(u'\n');
        if (report.skippedRows.size() > kShown)
            text += QStringLiteral("\n...");
    }
    prompter.information(parent, text);
    return true;
}
