/*
 * Starts and stops a private PostgreSQL server for one test and clears the servers that dead test
 * processes left behind. The constructor first clears leftovers. It then makes a folder, writes an
 * owner line of pid and start time, and hands the folder to the postgres user when running as
 * root. Next it runs initdb and pg_ctl through run() and reads the server's pid from
 * postmaster.pid. run() sends each command's output to a file in the folder and reads it back;
 * psql and createDatabase both go through it. The destructor stops the server by pid and removes
 * the folder.
 */
#include "tests/support/privatepgserver.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString kBin = QStringLiteral("/usr/lib/postgresql/15/bin/");

bool asRoot()
{
    return ::geteuid() == 0;
}

// A zombie left for init to reap counts as gone.
bool alive(qint64 pid)
{
    // Signal 0 only checks that the process exists; EPERM means it exists but belongs to another
    // user, so it still counts as alive.
    if (pid <= 0 || (::kill(pid_t(pid), 0) != 0 && errno != EPERM))
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    // The name in brackets may itself hold spaces or brackets, so the state is read two bytes
    // after the last ')'; an unreadable stat file is taken as alive.
    const qsizetype end = line.lastIndexOf(')');
    return end < 0 || line.mid(end + 2, 1) != "Z";
}

// When the process started, in clock ticks after boot: with the pid it names one process,
// never a later one that got the same number. Empty when there is no such process.
QByteArray startTime(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray line = stat.readAll();
    const qsizetype end = line.lastIndexOf(')');
    // After the name: state is field 3, start time field 22.
    const QList<QByteArray> fields = line.mid(end + 2).split(' ');
    // Splitting after the name starts at field 3, so field 22 lands at index 19; a shorter line
    // gives an empty result.
    return fields.size() > 19 ? fields.at(19) : QByteArray();
}

// The line written to a folder's owner file and compared when clearing, e.g. "4711 123456\n"; a
// later process that reuses the pid has another start time and so another line.
QByteArray ownerLine(qint64 pid)
{
    return QByteArray::number(pid) + ' ' + startTime(pid) + '\n';
}

const char* const kOwnerFile = "/owner";
// Matches the folders the constructor makes from its mkdtemp template.
const char* const kFolderPattern = "marvento-pg-*";

} // namespace

int PrivatePgServer::clearLeftovers()
{
    int cleared = 0;
    const QDir tmp(QStringLiteral("/tmp"));
    for (const QString& name :
         tmp.entryList({QLatin1String(kFolderPattern)}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString folder = tmp.filePath(name);
        QFile owner(folder + QLatin1String(kOwnerFile));
        // A folder without its owner is still being made by someone: not ours to judge.
        if (!owner.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = owner.readAll();
        const qint64 pid = line.split(' ').value(0).toLongLong();
        // The folder is kept when the line is empty or its owner still runs with the same start
        // time; an owner that is gone, or a pid now held by another process, lets it be cleared.
        if (line.isEmpty() || (pid > 0 && alive(pid) && ownerLine(pid) == line))
            continue;
        QFile pidFile(folder + QStringLiteral("/data/postmaster.pid"));
        const qint64 server =
            pidFile.open(QIODevice::ReadOnly) ? pidFile.readLine().trimmed().toLongLong() : 0;
        if (server > 0 && alive(server)) {
            // SIGQUIT: immediate shutdown; nothing of a dead test's server is worth keeping.
            ::kill(pid_t(server), SIGQUIT);
            // Waits at most 500 × 20 ms, about 10 s.
            for (int i = 0; i < 500 && alive(server); ++i)
                QThread::msleep(20);
        }
        // A server still alive after the wait leaves its folder to a later call; a server pid of 0
        // counts as gone.
        if (!alive(server) && QDir(folder).removeRecursively())
            ++cleared;
    }
    return cleared;
}

PrivatePgServer::PrivatePgServer()
{
    clearLeftovers();
    // mkdtemp replaces the six X in place, so templ then holds the new folder's path.
    QByteArray templ("/tmp/marvento-pg-XXXXXX");
    if (!::mkdtemp(templ.data())) {
        m_error = QStringLiteral("cannot make a folder under /tmp");
        return;
    }
    m_folder = QString::fromLocal8Bit(templ);
    QFile owner(m_folder + QLatin1String(kOwnerFile));
    // The owner file comes before anything else in the folder; until it exists, clearLeftovers
    // skips the folder.
    if (!owner.open(QIODevice::WriteOnly) || owner.write(ownerLine(::getpid())) <= 0) {
        m_error = QStringLiteral("cannot write the owner of %1").arg(m_folder);
        return;
    }
    owner.close();
    if (asRoot()) {
        const passwd* pg = ::getpwnam("postgres");
        if (!pg || ::chown(templ.constData(), pg->pw_uid, pg->pw_gid) != 0) {
            m_error = QStringLiteral("no postgres system user to own %1").arg(m_folder);
            return;
        }
    }
    ::chmod(templ.constData(), 0700);
    const QString data = m_folder + QStringLiteral("/data");
    QString output;
    // Sets up trust logins for user(), UTF-8 and the C.UTF-8 locale; --no-sync skips flushing the
    // new files to disk.
    if (!run(kBin + QStringLiteral("initdb"),
             {QStringLiteral("-D"), data, QStringLiteral("-U"), user(), QStringLiteral("-A"),
              QStringLiteral("trust"), QStringLiteral("-E"), QStringLiteral("UTF8"),
              QStringLiteral("--locale=C.UTF-8"), QStringLiteral("--no-sync")},
             &output)) {
        m_error = QStringLiteral("initdb failed: ") + output;
        return;
    }
    // No TCP listener: the socket in our folder is the only way in.
    const QString options =
        QStringLiteral("-c listen_addresses='' -k %1 -p %2 -c fsync=off").arg(m_folder).arg(kPort);
    // With -w, pg_ctl waits until the server accepts connections; the server writes to the log
    // file, which is added to the error on failure.
    if (!run(kBin + QStringLiteral("pg_ctl"),
             {QStringLiteral("-D"), data, QStringLiteral("-l"), m_folder + QStringLiteral("/log"),
              QStringLiteral("-o"), options, QStringLiteral("-w"), QStringLiteral("start")},
             &output)) {
        m_error = QStringLiteral("pg_ctl start failed: ") + output + log();
        return;
    }
    QFile pidFile(data + QStringLiteral("/postmaster.pid"));
    if (pidFile.open(QIODevice::ReadOnly))
        m_pid = pidFile.readLine().trimmed().toLongLong();
    // When postmaster.pid cannot be read, m_pid stays 0, so isRunning() is false and stop() does
    // nothing.
    if (m_pid <= 0)
        m_error = QStringLiteral("the server wrote no process id") + log();
}

PrivatePgServer::~PrivatePgServer()
{
    // The server is stopped before its data folder is removed.
    stop();
    if (!m_folder.isEmpty())
        QDir(m_folder).removeRecursively();
}

void PrivatePgServer::stop()
{
    if (m_pid <= 0)
        return;
    // SIGINT: fast shutdown, open sessions are ended.
    ::kill(pid_t(m_pid), SIGINT);
    // Polls every 20 ms until alive() reports the server gone; resetting m_pid afterwards makes a
    // second call, such as the destructor's, return at once.
    while (alive(m_pid))
        QThread::msleep(20);
    m_pid = 0;
}

bool PrivatePgServer::run(const QString& program, const QStringList& arguments,
                          QString* output) const
{
    QProcess process;
    // Somewhere the postgres user may enter, and output to a file: the server started by
    // pg_ctl would otherwise keep our pipe open.
    process.setWorkingDirectory(m_folder);
    const QString outputFile = m_folder + QStringLiteral("/command.out");
    process.setStandardOutputFile(outputFile);
    process.setStandardErrorFile(outputFile, QIODevice::Append);
    // As root, runuser runs the same program and arguments as user().
    if (asRoot())
        process.start(QStringLiteral("runuser"),
                      QStringList{QStringLiteral("-u"), user(), QStringLiteral("--"), program} +
                          arguments);
    else
        process.start(program, arguments);
    // Counts as success only for a normal exit with code 0 within 120 s.
    const bool ok = process.waitForFinished(120000) &&
                    process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    QFile file(outputFile);
    // The output is read whether or not the command succeeded; the file is then removed.
    if (output)
        *output =
            file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
    QFile::remove(outputFile);
    return ok;
}

QString PrivatePgServer::log() const
{
    QFile file(m_folder + QStringLiteral("/log"));
    // Starts with a newline so that it can be appended to an error message; empty when there is no
    // log.
    return file.open(QIODevice::ReadOnly)
               ? QStringLiteral("\n") + QString::fromLocal8Bit(file.readAll())
               : QString();
}

bool PrivatePgServer::psql(const QString& sql, QString* output, const QString& name) const
{
    // -X skips the psqlrc file, -q -A -t print bare unaligned rows, ON_ERROR_STOP ends psql with a
    // non-zero code at the first failing statement, and a folder given to -h means the Unix socket
    // in it.
    return run(QStringLiteral("/usr/bin/psql"),
               {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"),
                QStringLiteral("-t"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                QStringLiteral("-h"), m_folder, QStringLiteral("-p"), QString::number(kPort),
                QStringLiteral("-U"), user(), QStringLiteral("-d"),
                name.isEmpty() ? QStringLiteral("postgres") : name, QStringLiteral("-c"), sql},
               output);
}

bool PrivatePgServer::createDatabase(const QString& name, QString* error) const
{
    // Names come from the tests themselves.
    return psql(QStringLiteral("CREATE DATABASE \"%1\"").arg(name), error);
}
