#include "data/datafolderlock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>
#include <QThread>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The name of the program running as pid: its executable (which the system may show as
// "… (deleted)" after an update), else the short name every user may read.
QString programOf(qint64 pid)
{
    const QString proc = QStringLiteral("/proc/%1/").arg(pid);
    QString exe = QFile::symLinkTarget(proc + QStringLiteral("exe"));
    exe.remove(QStringLiteral(" (deleted)"));
    if (!exe.isEmpty())
        return QFileInfo(exe).fileName();
    QFile comm(proc + QStringLiteral("comm"));
    if (comm.open(QIODevice::ReadOnly))
        return QString::fromLocal8Bit(comm.readLine().trimmed());
    return {};
}

QString ownProgram()
{
    return QCoreApplication::instance()
               ? QFileInfo(QCoreApplication::applicationFilePath()).fileName()
               : programOf(::getpid());
}

bool sameFile(int fd, const QByteArray& path)
{
    struct stat opened, named;
    return ::fstat(fd, &opened) == 0 && ::stat(path.constData(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

} // namespace

DataFolderLock::DataFolderLock(const QString& databaseFolder) : m_folder(databaseFolder) {}

DataFolderLock::~DataFolderLock()
{
    release();
}

QString DataFolderLock::path() const
{
    return QDir(m_folder).filePath(lockFileName());
}

DataFolderLock::Result DataFolderLock::acquire()
{
    if (isLocked())
        return Result::Acquired;
    m_holder = Holder();
    const QByteArray native = QFile::encodeName(path());
    // A few rounds: the file may be removed and made anew by a program ending just now.
    for (int round = 0; round < 5; ++round) {
        // The user's alone, like everything in the data folder.
        int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        const bool readOnly = fd < 0 && (errno == EROFS || errno == EACCES);
        if (readOnly) // a file we cannot write may still be held by one that could
            fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            return Result::Unavailable;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const bool held = errno == EWOULDBLOCK;
            if (held)
                readHolder(fd);
            ::close(fd);
            return held ? Result::HeldByAnother : Result::Unavailable;
        }
        // Locked the file that is under the name now, not one removed a moment ago.
        if (!sameFile(fd, native)) {
            ::close(fd);
            continue;
        }
        if (readOnly) {
            // Left behind by another user: removed, while still locked, and made anew.
            const bool removed = ::unlink(native.constData()) == 0;
            ::close(fd);
            if (removed)
                continue;
            return Result::Unavailable;
        }
        m_fd = fd;
        writeOwnHolder();
        return Result::Acquired;
    }
    return Result::Unavailable;
}

void DataFolderLock::writeOwnHolder()
{
    const QByteArray content = QByteArray::number(qint64(::getpid())) + '\n' +
                               ownProgram().toUtf8() + '\n' + QSysInfo::machineHostName().toUtf8() +
                               '\n';
    // Only for the refusal text: the lock itself is the flock, whatever the file holds.
    if (::ftruncate(m_fd, 0) == 0 && ::pwrite(m_fd, content.constData(), content.size(), 0) > 0)
        ::fsync(m_fd);
}

void DataFolderLock::readHolder(int fd)
{
    // The holder writes its name right after it takes the lock: give it a moment.
    QList<QByteArray> lines;
    for (int attempt = 0; attempt < 20; ++attempt) {
        QByteArray content(4096, '\0');
        const ssize_t got = ::pread(fd, content.data(), content.size(), 0);
        lines = content.left(std::max<ssize_t>(got, 0)).split('\n');
        if (lines.size() >= 3)
            break;
        QThread::msleep(10);
    }
    bool ok = false;
    const qint64 pid = lines.value(0).trimmed().toLongLong(&ok);
    m_holder.pid = ok && pid > 0 ? pid : 0;
    m_holder.host = QString::fromUtf8(lines.value(2).trimmed());
    const bool here = m_holder.host.isEmpty() || m_holder.host == QSysInfo::machineHostName();
    const QString running = here && m_holder.pid > 0 ? programOf(m_holder.pid) : QString();
    m_holder.program = running.isEmpty() ? QString::fromUtf8(lines.value(1).trimmed()) : running;
}

void DataFolderLock::release()
{
    if (m_fd < 0)
        return;
    // Removed while still held, so that no program locks a file that is on its way out.
    ::unlink(QFile::encodeName(path()).constData());
    ::close(m_fd);
    m_fd = -1;
}

QString DataFolderLock::refusal() const
{
    QString who = QStringLiteral("другая копия программы");
    if (m_holder.pid > 0) {
        who += QStringLiteral(" (процесс %1").arg(m_holder.pid);
        if (!m_holder.program.isEmpty())
            who += QStringLiteral(", %1").arg(m_holder.program);
        if (!m_holder.host.isEmpty() && m_holder.host != QSysInfo::machineHostName())
            who += QStringLiteral(", компьютер %1").arg(m_holder.host);
        who += u')';
    } else {
        who += QStringLiteral(" (номер её процесса в файле %1 не записан)").arg(lockFileName());
    }
    return QStringLiteral("С папкой данных «%1» уже работает %2. Две программы не могут "
                          "одновременно изменять одни и те же таблицы, поэтому эта копия "
                          "будет закрыта.")
        .arg(QDir::toNativeSeparators(m_folder), who);
}
