/*
 * Works out and words why a table could not be opened. classify tests the causes in a fixed order
 * and falls back to Damaged; the server cases carry the server's text. message gives the Russian
 * text for each reason, and line puts it on a single line.
 */
#include "data/openfailure.h"

#include "data/sqlitetablestore.h"

#include <QDir>
#include <QFileInfo>
#include <QStorageInfo>

namespace {

// SQLite says so ("database or disk is full"); a disk with next to no room left fails the
// opening in other words too (the journal cannot be made).
bool isFull(const QString& folder, const QString& detail)
{
    // SQLite's own wording is checked first; failing that, a volume with under 64 KiB free counts
    // as full.
    if (detail.contains(QStringLiteral("disk is full"), Qt::CaseInsensitive))
        return true;
    const QStorageInfo storage(folder);
    // An invalid storage or a negative free-space figure means the space is unknown, which is not
    // taken as full.
    return storage.isValid() && storage.bytesAvailable() >= 0 &&
           storage.bytesAvailable() < 64 * 1024;
}

} // namespace

OpenFailure OpenFailure::classify(const QString& table, const QString& fileName,
                                  const QString& folder, const QString& detail)
{
    OpenFailure failure{table, fileName, folder, Reason::Damaged, detail};
    const QFileInfo folderInfo(folder);
    const QString path = SqliteTableStore::findFile(folder, fileName);
    // The missing folder is tested first, since without it the file would also look missing; each
    // later test runs only when the earlier ones pass.
    if (!folderInfo.isDir())
        failure.reason = Reason::NoFolder;
    else if (path.isEmpty())
        failure.reason = Reason::Missing;
    else if (!QFileInfo(path).isWritable() || !folderInfo.isWritable())
        failure.reason = Reason::ReadOnly;
    else if (isFull(folder, detail))
        failure.reason = Reason::Full;
    return failure;
}

OpenFailure OpenFailure::onServer(const QString& table, const QString& detail)
{
    return OpenFailure{table, {}, {}, Reason::Server, detail};
}

OpenFailure OpenFailure::unusableDatabase(const QString& problem)
{
    // With no table name, message returns the problem text as it is.
    return OpenFailure{{}, {}, {}, Reason::Server, problem};
}

QString OpenFailure::message() const
{
    const QString where = QDir::toNativeSeparators(folder);
    QString text;
    switch (reason) {
    case Reason::Server:
        if (table.isEmpty())
            return detail;
        text = QStringLiteral("Не удалось открыть таблицу %1 на сервере базы данных.\n%2")
                   .arg(table, detail);
        break;
    case Reason::NoFolder:
        // This returns without the closing note, since no table at all was opened.
        return QStringLiteral("Папка с таблицами «%1» не найдена. Ни одна таблица не открыта: "
                              "список получателей пуст, команды, которым нужны таблицы, "
                              "не выполнятся.")
            .arg(where);
    case Reason::Missing:
        text = QStringLiteral("Не удалось открыть таблицу %1: файл «%2» не найден в папке «%3».")
                   .arg(table, fileName, where);
        break;
    case Reason::ReadOnly:
        text = QStringLiteral("Не удалось открыть таблицу %1: файл «%2» или папка «%3» доступны "
                              "только для чтения.")
                   .arg(table, fileName, where);
        break;
    case Reason::Full:
        text = QStringLiteral("Не удалось открыть таблицу %1: на диске с папкой «%3» нет места "
                              "(файл «%2»). Освободите место на диске.")
                   .arg(table, fileName, where);
        break;
    case Reason::Damaged:
        text = QStringLiteral("Не удалось открыть таблицу %1: файл «%2» в папке «%3» повреждён "
                              "или не является таблицей программы.\n%4")
                   .arg(table, fileName, where, detail);
        break;
    }
    // Every reason except NoFolder and a server failure with no table name ends with this note.
    return text + QStringLiteral("\nЭта таблица и открываемые после неё закрыты.");
}

QString OpenFailure::line() const
{
    // replace changes the temporary string that message returned.
    return message().replace(u'\n', u' ');
}
