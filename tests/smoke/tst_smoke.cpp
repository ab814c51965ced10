// Installs the program into a fresh folder, starts it through Start as a user would,
// sees it open its tables and ends it through the normal close path.
#include "data/cursor.h"
#include "data/tdm.h"
#include "tests/support/runningprocess.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

// Reads the Linux /proc stat line of the process, and a missing entry means the process is gone.
// The state letter follows the command name, which sits in parentheses and may itself hold spaces
// or parentheses, so it is taken two bytes after the last ')'. A zombie ('Z'), which has exited
// but is not yet reaped, also counts as not running.
bool isRunning(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const int close = line.lastIndexOf(')');
    return close > 0 && line.size() > close + 2 && line.at(close + 2) != 'Z';
}

// Runs cmake --install of the build folder into prefix and waits up to two minutes. On a timeout
// or a non-zero exit it fills error with the installer's standard error and returns false.
bool installInto(const QString& prefix, QString* error)
{
    QProcess install;
    install.start(QStringLiteral(CMAKE_COMMAND),
                  {QStringLiteral("--install"), QStringLiteral(BUILD_DIR),
                   QStringLiteral("--prefix"), prefix});
    if (!install.waitForFinished(120000) || install.exitCode() != 0) {
        *error = QString::fromLocal8Bit(install.readAllStandardError());
        return false;
    }
    return true;
}

} // namespace

class TestSmoke : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void installedProgram_startsThroughStart_andClosesCleanly()
    {
        QTemporaryDir prefix;
        QProcess install;
        install.start(QStringLiteral(CMAKE_COMMAND),
                      {QStringLiteral("--install"), QStringLiteral(BUILD_DIR),
                       QStringLiteral("--prefix"), prefix.path()});
        QVERIFY(install.waitForFinished(120000));
        QVERIFY2(install.exitCode() == 0, install.readAllStandardError().constData());
        // Each listed name, the db/ tables included, must exist under the installed system folder;
        // the message of a failed check is the missing name.
        const QString system = prefix.path() + QStringLiteral("/system");
        for (const char* file :
             {"Vozaziz", "sheetreader", "Play-Regular.ttf", "Play-Bold.ttf", "zipcode.TTF",
              "zero.bmp", "marvento.ini", "db/Klient.DB", "db/info.DB", "db/poka.txt"})
            QVERIFY2(QFile::exists(system + u'/' + QLatin1String(file)), file);

        {
            // The data module lives only in this block, so it is destroyed before Start runs. The
            // one record it adds has its MetPrint mark set to True.
            TDM dm;
            dm.DataModuleCreate(system);
            Cursor* k = dm.Klient();
            k->insert();
            k->setValue(QStringLiteral("Name"), QStringLiteral("Иванов"));
            k->setValue(QStringLiteral("MetPrint"), QStringLiteral("True"));
            k->post();
        }

        QProcess start;
        // Start runs from the installation's root with the offscreen Qt platform, so no display is
        // needed.
        start.setWorkingDirectory(prefix.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        start.setProcessEnvironment(env);
        // The program outlives Start: it must not inherit pipes that close with it.
        start.setStandardOutputFile(QProcess::nullDevice());
        start.setStandardErrorFile(QProcess::nullDevice());
        start.start(prefix.path() + QStringLiteral("/Start"), {});
        // Start itself must end within ten seconds, while the program it launched keeps running.
        QVERIFY(start.waitForFinished(10000));

        const QString program = QFileInfo(system + QStringLiteral("/Vozaziz")).canonicalFilePath();
        qint64 pid = -1;
        // The installed executable is looked up by its canonical path, polled for up to twenty
        // seconds, and its pid is kept for the checks below.
        QTRY_VERIFY_WITH_TIMEOUT((pid = RunningProcess::find(program)) > 0, 20000);
        // The test waits for info.DB to show among the program's open files. Klient.DB is checked
        // only once, so it must be open by then.
        QTRY_VERIFY_WITH_TIMEOUT(RunningProcess::openFiles(pid).contains(QStringLiteral("info.DB")),
                                 20000);
        QVERIFY(RunningProcess::openFiles(pid).contains(QStringLiteral("Klient.DB")));

        ::kill(pid_t(pid), SIGTERM);
        // SIGTERM asks for the normal close. The wait ends when the stat entry is gone or shows a
        // zombie.
        QTRY_VERIFY_WITH_TIMEOUT(!isRunning(pid), 20000);

        TDM dm;
        dm.DataModuleCreate(system);
        // Read again after the program has ended, the seeded record's MetPrint, written as True
        // above, must now read False.
        QCOMPARE(dm.Klient()->text(QStringLiteral("MetPrint")), QStringLiteral("False"));
    }

    // Reinstalling over an installation replaces program files and keeps the office's data.
    void reinstall_keepsTablesAndTexts()
    {
        // After a first install, the test adds a Klient record, overwrites poka.txt, and deletes
        // info.txt and the program. A second install into the same prefix must bring back both
        // deleted files and leave the edited text and the one record as they were.
        QTemporaryDir prefix;
        QString error;
        QVERIFY2(installInto(prefix.path(), &error), qPrintable(error));
        const QString system = prefix.path() + QStringLiteral("/system");
        {
            TDM dm;
            dm.DataModuleCreate(system);
            Cursor* k = dm.Klient();
            k->insert();
            k->setValue(QStringLiteral("Name"), QStringLiteral("Иванов"));
            k->post();
        }
        QFile poka(system + QStringLiteral("/db/poka.txt"));
        QVERIFY(poka.open(QIODevice::WriteOnly | QIODevice::Truncate));
        poka.write("До встречи!");
        poka.close();
        QVERIFY(QFile::remove(system + QStringLiteral("/db/info.txt")));
        QVERIFY(QFile::remove(system + QStringLiteral("/Vozaziz")));

        QVERIFY2(installInto(prefix.path(), &error), qPrintable(error));
        QVERIFY(QFile::exists(system + QStringLiteral("/Vozaziz")));
        QVERIFY(QFile::exists(system + QStringLiteral("/db/info.txt"))); // a missing one is added
        QVERIFY(poka.open(QIODevice::ReadOnly));
        QCOMPARE(poka.readAll(), QByteArray("До встречи!"));
        TDM dm;
        dm.DataModuleCreate(system);
        QCOMPARE(dm.Klient()->recordCount(), 1);
        QCOMPARE(dm.Klient()->text(QStringLiteral("Name")), QStringLiteral("Иванов"));
    }
};

QTEST_GUILESS_MAIN(TestSmoke)
#include "tst_smoke.moc"
