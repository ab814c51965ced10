/*
 * Replaces a data folder by a freshly built sibling folder. Both helper folders are hidden names
 * in the data folder's parent directory, ".<name>-converting" for the new folder and
 * ".<name>-previous" for the old one during a swap made of two renames, so every rename stays
 * within that directory.
 */
#include "paradox/folderexchange.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

QString FolderExchange::stagingPath(const QString& dataFolder)
{
    // cleanPath drops a trailing slash, so "/x/db/" gives "/x/.db-converting" instead of a name
    // built from an empty file name.
    const QFileInfo info(QDir::cleanPath(dataFolder));
    return info.dir().filePath(QStringLiteral(".%1-converting").arg(info.fileName()));
}

QString FolderExchange::setAsidePath(const QString& dataFolder)
{
    const QFileInfo info(QDir::cleanPath(dataFolder));
    return info.dir().filePath(QStringLiteral(".%1-previous").arg(info.fileName()));
}

void FolderExchange::clearLeftovers(const QString& dataFolder)
{
    const QString aside = setAsidePath(dataFolder);
    // An aside folder with no data folder means a run stopped between the two renames, so the old
    // folder is put back; with a data folder present the second rename succeeded and the aside
    // folder is only leftover.
    if (QFileInfo::exists(aside)) {
        if (!QFileInfo::exists(dataFolder))
            QDir().rename(aside, dataFolder);
        else
            QDir(aside).removeRecursively();
    }
    const QString staging = stagingPath(dataFolder);
    if (QFileInfo::exists(staging))
        QDir(staging).removeRecursively();
}

bool FolderExchange::exchange(const QString& staging, const QString& dataFolder, QString* error)
{
    // With no data folder yet, one rename places the new folder and nothing needs setting aside.
    if (!QFileInfo::exists(dataFolder)) {
        if (QDir().rename(staging, dataFolder))
            return true;
        *error = QStringLiteral("папку «%1» не удалось создать")
                     .arg(QDir::toNativeSeparators(dataFolder));
        return false;
    }
    const QByteArray from = QFile::encodeName(staging);
    const QByteArray to = QFile::encodeName(dataFolder);
    // RENAME_EXCHANGE swaps both names in one step; afterwards the staging path holds the old
    // folder.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0) {
        QDir(staging).removeRecursively(); // the old folder now
        return true;
    }
    // EINVAL or ENOSYS means the file system or kernel lacks the exchange, so the two-rename path
    // follows; any other errno is returned as a failure with neither folder moved.
    if (errno != EINVAL && errno != ENOSYS) {
        *error = QStringLiteral("папку «%1» не удалось заменить: %2")
                     .arg(QDir::toNativeSeparators(dataFolder),
                          QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // No atomic exchange here: two renames; clearLeftovers() puts the old folder back if
    // the program ends between them.
    const QString aside = setAsidePath(dataFolder);
    if (!QDir().rename(dataFolder, aside)) {
        *error = QStringLiteral("папку «%1» не удалось отложить")
                     .arg(QDir::toNativeSeparators(dataFolder));
        return false;
    }
    if (!QDir().rename(staging, dataFolder)) {
        // The old folder is renamed back so the data folder is as it was.
        QDir().rename(aside, dataFolder);
        *error = QStringLiteral("новую папку «%1» не удалось поставить на место")
                     .arg(QDir::toNativeSeparators(dataFolder));
        return false;
    }
    QDir(aside).removeRecursively();
    return true;
}

bool FolderExchange::keep(const QString& file, const QString& target)
{
    // A hard link shares the file's data without copying; where linking fails, for instance across
    // file systems, a copy is made.
    if (::link(QFile::encodeName(file).constData(), QFile::encodeName(target).constData()) == 0)
        return true;
    return QFile::copy(file, target);
}
