#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

// A program started through another (Start, runuser) as the tests see it in /proc.
namespace RunningProcess {

// The pid of a running program by its executable's canonical path; -1 when none runs.
inline qint64 find(const QString& executable)
{
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (numeric && QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(pid)) == executable)
            return pid;
    }
    return -1;
}

// The names (without folders) of the files a process holds open.
inline QStringList openFiles(qint64 pid)
{
    QStringList files;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        files << QFileInfo(QFile::symLinkTarget(fds.filePath(fd))).fileName();
    return files;
}

} // namespace RunningProcess
