/*
 * Tests the Start program at START_PATH: run in a folder, it must start system/Vozaziz from that
 * folder and exit at once with code 0 and no output. Each case writes a shell script in Vozaziz's
 * place that reports its folder, ids or environment. The script writes its report to a .tmp file
 * renamed into place, so the test never reads a half-written report. Other cases check that Start
 * runs nothing when the program is missing, not executable or found only on PATH. The last case
 * checks that GLIBC_TUNABLES gains glibc.malloc.hugetlb=1 unless the user set it.
 */
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

#include <unistd.h>

namespace {

// Adds a shebang line, then gives the owner read, write and execute. Returns false if the file
// cannot be opened or its permissions set.
bool writeScript(const QString& path, const QString& body)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write(QStringLiteral("#!/bin/sh\n%1").arg(body).toUtf8());
    file.close();
    return file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString shellQuoted(const QString& path)
{
    // Wraps the path in single quotes and turns each quote inside into '\'', so a'b becomes
    // 'a'\''b'. Spaces and Cyrillic then pass to sh unchanged.
    return u'\'' + QString(path).replace(u'\'', QStringLiteral("'\\''")) + u'\'';
}

struct StartRun
{
    bool finished = false;
    int exitCode = -1;
    QByteArray output;
};

// An empty env leaves Start with the test's own environment.
StartRun runStart(const QString& folder, const QProcessEnvironment& env = {})
{
    QProcess start;
    start.setWorkingDirectory(folder);
    if (!env.isEmpty())
        start.setProcessEnvironment(env);
    start.start(QStringLiteral(START_PATH), {});
    StartRun run;
    // Counts as finished only if Start ends within 30 seconds and does not crash.
    run.finished = start.waitForFinished(30000) && start.exitStatus() == QProcess::NormalExit;
    run.exitCode = start.exitCode();
    // Both streams are joined, so any text on either fails the empty-output checks.
    run.output = start.readAllStandardOutput() + start.readAllStandardError();
    return run;
}

// Processes whose command line names something inside the folder.
QList<qint64> processesMentioning(const QString& folder)
{
    QList<qint64> found;
    // Non-numeric entries and the test's own pid are skipped. A process that ends before its
    // cmdline opens is skipped too.
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(entry));
        if (numeric && pid != getpid() && cmdline.open(QIODevice::ReadOnly) &&
            cmdline.readAll().contains(QFile::encodeName(folder)))
            found << pid;
    }
    return found;
}

} // namespace

class TestLauncher : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsProgramInSystemFolder_data();
    void startsProgramInSystemFolder();
    void withoutProgram_endsSilently_data();
    void withoutProgram_endsSilently();
    void environment_passedWithHugePageHeap_data();
    void environment_passedWithHugePageHeap();
};

void TestLauncher::startsProgramInSystemFolder_data()
{
    QTest::addColumn<QString>("installFolder");
    QTest::newRow("plain") << QStringLiteral("install");
    QTest::newRow("spaces and Cyrillic") << QStringLiteral("Мои программы/Марвенто");
}

void TestLauncher::startsProgramInSystemFolder()
{
    QFETCH(QString, installFolder);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    const QString install = tmp.filePath(installFolder);
    QVERIFY(QDir().mkpath(install + QStringLiteral("/system")));
    const QString go = tmp.filePath(QStringLiteral("go"));
    // The script waits at most 300 × 0.1 s, 30 seconds, for the go file. It then writes pwd -P,
    // its pid and field 6 of its stat line, the session id.
    const QString report = tmp.filePath(QStringLiteral("report.txt"));

    // The program holds on until the test says go, so Start is seen to end on its own
    // first. It then reports its folder, its process id and its session id.
    QVERIFY(
        writeScript(install + QStringLiteral("/system/Vozaziz"),
                    QStringLiteral("i=0\n"
                                   "while [ ! -e %1 ] && [ $i -lt 300 ]; do sleep 0.1; "
                                   "i=$((i+1)); done\n"
                                   "{ pwd -P; echo $$; cut -d' ' -f6 /proc/$$/stat; } > %2.tmp\n"
                                   "mv %2.tmp %2\n")
                        .arg(shellQuoted(go), shellQuoted(report))));

    // Start must already have ended while the script still waits, so the missing report shows
    // Start did not wait for it.
    const StartRun run = runStart(install);
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.output, QByteArray());
    QVERIFY(!QFile::exists(report));

    QFile goFile(go);
    QVERIFY(goFile.open(QIODevice::WriteOnly));
    goFile.close();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(report), 30000);

    QFile file(report);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    // pwd -P gives the physical path, so the canonical path is compared and symlinks in the
    // temporary folder cannot make the two differ.
    QCOMPARE(lines.at(0), QDir(install).canonicalPath() + QStringLiteral("/system"));
    // A session of its own: the program leads it and is not tied to Start or to us.
    QCOMPARE(lines.at(2), lines.at(1));
    // getsid(0) is the test's own session.
    QVERIFY(lines.at(2).toLongLong() != getsid(0));
}

void TestLauncher::withoutProgram_endsSilently_data()
{
    QTest::addColumn<bool>("systemFolder");
    QTest::addColumn<QString>("program");

    QTest::newRow("no system folder") << false << QString();
    QTest::newRow("system folder without program") << true << QString();
    QTest::newRow("program not executable") << true << QStringLiteral("not executable");
    QTest::newRow("program only on PATH") << true << QStringLiteral("on path");
}

void TestLauncher::withoutProgram_endsSilently()
{
    QFETCH(bool, systemFolder);
    QFETCH(QString, program);

    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    if (systemFolder)
        QVERIFY(QDir(tmp.path()).mkdir(QStringLiteral("system")));
    const QString marker = tmp.filePath(QStringLiteral("ran"));
    // A program started by mistake stays alive for a while, so it can be found running.
    const QString body = QStringLiteral("touch %1\nsleep 30\n").arg(shellQuoted(marker));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Written without setting permissions, so the file is not executable.
    if (program == u"not executable") {
        QFile file(tmp.filePath(QStringLiteral("system/Vozaziz")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("#!/bin/sh\n%1").arg(body).toUtf8());
        file.close();
    } else if (program == u"on path") {
        // Someone else's program of the same name must never run in place of ours.
        QVERIFY(QDir(tmp.path()).mkdir(QStringLiteral("bin")));
        QVERIFY(writeScript(tmp.filePath(QStringLiteral("bin/Vozaziz")), body));
        // The decoy comes first on PATH, so a search by name would find it.
        env.insert(QStringLiteral("PATH"),
                   tmp.filePath(QStringLiteral("bin")) + u':' + env.value(QStringLiteral("PATH")));
    }

    const StartRun run = runStart(tmp.path(), env);
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.output, QByteArray());
    // Start returns only after its spawn has run the program, so a wrongly started one is
    // already running (or has touched the marker) by now.
    const QList<qint64> strays = processesMentioning(tmp.path());
    for (qint64 pid : strays)
        ::kill(pid_t(pid), SIGKILL);
    QVERIFY(strays.isEmpty());
    QVERIFY(!QFile::exists(marker));
}

void TestLauncher::environment_passedWithHugePageHeap_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("expected");
    // Start adds hugetlb=1 joined by ':' when another tunable is present, and keeps a hugetlb
    // value the user already gave.
    QTest::newRow("none") << QString() << QStringLiteral("glibc.malloc.hugetlb=1");
    QTest::newRow("another tunable")
        << QStringLiteral("glibc.malloc.arena_max=2")
        << QStringLiteral("glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1");
    QTest::newRow("the user's choice")
        << QStringLiteral("glibc.malloc.hugetlb=0") << QStringLiteral("glibc.malloc.hugetlb=0");
}

void TestLauncher::environment_passedWithHugePageHeap()
{
    QFETCH(QString, given);
    QFETCH(QString, expected);
    QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    QVERIFY(QDir().mkpath(tmp.filePath(QStringLiteral("system"))));
    const QString report = tmp.filePath(QStringLiteral("env.txt"));
    QVERIFY(writeScript(tmp.filePath(QStringLiteral("system/Vozaziz")),
                        QStringLiteral("{ echo \"$GLIBC_TUNABLES\"; echo \"$MARVENTO_PROBE\"; } "
                                       "> %1.tmp\nmv %1.tmp %1\n")
                            .arg(shellQuoted(report))));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removes an inherited value so the "none" row really starts without one.
    env.remove(QStringLiteral("GLIBC_TUNABLES"));
    if (!given.isEmpty())
        env.insert(QStringLiteral("GLIBC_TUNABLES"), given);
    // A variable of the test's own, checked to show the rest of the environment reaches the
    // program too.
    env.insert(QStringLiteral("MARVENTO_PROBE"), QStringLiteral("дошло"));
    const StartRun run = runStart(tmp.path(), env);
    QVERIFY(run.finished);
    QCOMPARE(run.exitCode, 0);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(report), 30000);
    QFile file(report);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Empty parts are kept, and value() gives an empty string for a missing line, so a short
    // report fails the comparison.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    QCOMPARE(lines.value(0), expected);
    QCOMPARE(lines.value(1), QStringLiteral("дошло"));
}

// Runs the slots without a GUI application object.
QTEST_GUILESS_MAIN(TestLauncher)
#include "tst_launcher.moc"
