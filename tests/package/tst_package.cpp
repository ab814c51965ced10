// Builds the Debian package, unpacks it into a temporary root and runs the packaged program
// there as an unprivileged user with a home of its own: the data goes to that user's data
// folder, made on the first start, and outlives an upgrade.
#include "data/cursor.h"
#include "data/tdm.h"
#include "tests/support/runningprocess.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

#include <pwd.h>
#include <unistd.h>

namespace {

// Outcome of one command; code stays -1 when the command timed out or did not exit normally, so
// every check of code == 0 fails in that case.
struct Run
{
    int code = -1;
    QString out;
    QString err;
};

Run runCommand(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    Run run;
    // Waits up to 240000 ms (four minutes). On a timeout or crash the process is killed, out stays
    // empty and err names the program instead of holding its output.
    if (!process.waitForFinished(240000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        run.err = QStringLiteral("%1 did not end").arg(program);
        return run;
    }
    run.code = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace

class TestPackage : public QObject
{
    Q_OBJECT

private:
    // Everything the tests make lives in this one temporary folder and is removed with the test
    // object: the built package, every unpacked root, the homes and the input sheet.
    QTemporaryDir m_work;
    // Path of the .deb built in initTestCase; each test unpacks or inspects this same file.
    QString m_package;
    // Tests run as root in CI; the program then runs as this user instead.
    const passwd* m_user = nullptr;

    // The packaged program as its user starts it: by the name on PATH, with only HOME to
    // say where the user's data goes. The program comes first.
    QStringList packagedCommand(const QString& root, const QString& home,
                                const QStringList& arguments) const
    {
        // env -u XDG_DATA_HOME drops that variable so the data folder can only come from HOME.
        // QT_QPA_PLATFORM=offscreen lets the window start with no display. The program is the
        // /usr/bin/marvento link inside the unpacked root, not the one in the build tree.
        QStringList command{QStringLiteral("env"),
                            QStringLiteral("-u"),
                            QStringLiteral("XDG_DATA_HOME"),
                            QStringLiteral("HOME=") + home,
                            QStringLiteral("QT_QPA_PLATFORM=offscreen"),
                            root + QStringLiteral("/usr/bin/marvento")};
        command << arguments;
        // As root the whole env line is put behind runuser, e.g. "runuser -u nobody -- env -u
        // XDG_DATA_HOME HOME=/tmp/x/home QT_QPA_PLATFORM=offscreen /tmp/x/root/usr/bin/marvento
        // --import a.csv".
        if (m_user)
            command = QStringList{QStringLiteral("runuser"), QStringLiteral("-u"),
                                  QString::fromLocal8Bit(m_user->pw_name), QStringLiteral("--")} +
                      command;
        return command;
    }

    Run runPackaged(const QString& root, const QString& home, const QStringList& arguments)
    {
        QStringList command = packagedCommand(root, home, arguments);
        // QProcess::start wants the program apart from its arguments, so the first word is taken
        // off the list.
        return runCommand(command.takeFirst(), command);
    }

    // Returns an empty string if the folder cannot be made or handed over; callers check isEmpty.
    // The chown gives the folder to the unprivileged user, who must create its data folder inside
    // it.
    QString makeHome(const QString& name)
    {
        const QString home = m_work.filePath(name);
        if (!QDir().mkpath(home))
            return {};
        if (m_user &&
            ::chown(QFile::encodeName(home).constData(), m_user->pw_uid, m_user->pw_gid) != 0)
            return {};
        return home;
    }

    // dpkg-deb -x writes the package's files under root, over any files already there. A second
    // call on the same root therefore stands in for an upgrade.
    bool unpack(const QString& root)
    {
        const Run run =
            runCommand(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), m_package, root});
        return run.code == 0;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The temporary folder itself needs others' read and search bits, or runuser's user could
        // not reach anything inside it.
        QVERIFY(m_work.isValid());
        // The unprivileged user must reach the unpacked program and the files it is given.
        QVERIFY(QFile::setPermissions(m_work.path(), QFile::permissions(m_work.path()) |
                                                         QFile::ReadOther | QFile::ExeOther));
        // m_user is set only when the effective uid is 0. Otherwise it stays null and the program
        // runs as the current user, without runuser.
        if (::geteuid() == 0) {
            m_user = ::getpwnam("nobody");
            QVERIFY2(m_user, "no user nobody to run the program as");
        }
        const QString out = m_work.filePath(QStringLiteral("out"));
        // CPACK_COMMAND, BUILD_DIR and MARVENTO_VERSION are string macros given at build time. -B
        // sends cpack's output into the temporary folder.
        const Run cpack =
            runCommand(QStringLiteral(CPACK_COMMAND),
                       {QStringLiteral("--config"), QStringLiteral(BUILD_DIR "/CPackConfig.cmake"),
                        QStringLiteral("-B"), out});
        QVERIFY2(cpack.code == 0, qPrintable(cpack.out + cpack.err));
        // The expected name is built from the version and amd64; the existence check below fails
        // if cpack named the file differently.
        m_package = out + QStringLiteral("/marvento_" MARVENTO_VERSION "_amd64.deb");
        QVERIFY2(QFile::exists(m_package), qPrintable(cpack.out));
    }

    void package_holdsProgramMenuEntryAndDependencies()
    {
        // dpkg-deb -c lists the archive one entry per line, in the form the field split below
        // relies on.
        const Run contents =
            runCommand(QStringLiteral("dpkg-deb"), {QStringLiteral("-c"), m_package});
        QCOMPARE(contents.code, 0);
        // Each entry is matched as a substring of the listing. The link entry checks the link's
        // target as well as its name.
        for (const char* entry : {"./usr/lib/marvento/Vozaziz", "./usr/lib/marvento/sheetreader",
                                  "./usr/lib/marvento/blank/db/Klient.DB",
                                  "./usr/bin/marvento -> ../lib/marvento/Vozaziz",
                                  "./usr/share/applications/marvento.desktop",
                                  "./usr/share/icons/hicolor/scalable/apps/marvento.svg"})
            QVERIFY2(contents.out.contains(QLatin1String(entry)), entry);
        // Every file is the package's own, under /usr, and only root may change it: a user's
        // data is never among them, so neither an upgrade nor a removal can touch it.
        for (const QString& line : contents.out.split(u'\n', Qt::SkipEmptyParts)) {
            // mode owner size date time path [-> target]
            const QStringList fields = line.split(u' ', Qt::SkipEmptyParts);
            // Only field 5 is taken as the path, so a path with a space in it would be cut at the
            // space.
            QVERIFY2(fields.size() >= 6, qPrintable(line));
            const QString& mode = fields.at(0);
            const QString& path = fields.at(5);
            // "./" is the archive's own root entry; every other path must lie under ./usr/.
            QVERIFY2(path == QLatin1String("./") || path.startsWith(QLatin1String("./usr/")),
                     qPrintable(line));
            QCOMPARE(fields.at(1), QStringLiteral("root/root"));
            // In a mode such as "-rwxr-xr-x", index 5 is the group's write bit and index 8 is
            // others'. Links are skipped because their mode shows every permission.
            if (!mode.startsWith(u'l'))
                QVERIFY2(mode.at(5) != u'w' && mode.at(8) != u'w', qPrintable(line));
        }

        // dpkg-deb -f prints only the named control field, here the comma-separated Depends list.
        const Run depends = runCommand(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), m_package,
                                                                    QStringLiteral("Depends")});
        QCOMPARE(depends.code, 0);
        // Computed from the program's libraries, plus what they do not tell.
        for (const char* package :
             {"libqt6widgets6", "libsqlite3-0", "libqt6sql6-sqlite", "fonts-play"})
            QVERIFY2(depends.out.contains(QLatin1String(package)), qPrintable(depends.out));
    }

    void recipient_outlivesUpgrade()
    {
        const QString root = m_work.filePath(QStringLiteral("root"));
        QVERIFY(unpack(root));
        const QString home = makeHome(QStringLiteral("home"));
        QVERIFY(!home.isEmpty());
        // A Cyrillic file name checks that non-ASCII paths reach the program. The sheet has a
        // title line, a header line and one recipient, separated by semicolons.
        const QString sheet = m_work.filePath(QStringLiteral("адреса.csv"));
        {
            QFile file(sheet);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("\"Список\";;\n\"Получатель\";\"Индекс\";\"Адрес\"\n"
                       "\"Пакетов Пётр\";190000;\"Санкт-Петербург\"\n");
        }
        // Without others' read bit the program running as nobody could not open the sheet.
        QVERIFY(QFile::setPermissions(sheet, QFile::permissions(sheet) | QFile::ReadOther));

        const Run import = runPackaged(root, home, {QStringLiteral("--import"), sheet});
        QVERIFY2(import.code == 0, qPrintable(import.out + import.err));
        QVERIFY2(import.out.contains(QStringLiteral("добавлено получателей: 1")),
                 qPrintable(import.out));
        // With XDG_DATA_HOME unset the data folder falls back to HOME/.local/share.
        const QString data = home + QStringLiteral("/.local/share/Marvento");
        for (const char* file : {"db/Klient.DB", "db/info.txt", "marvento.ini", "export.xlsx"})
            QVERIFY2(QFileInfo(data + u'/' + QLatin1String(file)).isFile(), file);
        // The table must be a real file in the user's folder, not a link back into the package
        // tree.
        QVERIFY(!QFileInfo(data + QStringLiteral("/db/Klient.DB")).isSymLink());
        // The run must create no db folder inside the package's own files.
        QVERIFY(!QFile::exists(root + QStringLiteral("/usr/lib/marvento/db")));

        // The upgrade: the package's files are written again over the same root.
        QVERIFY(unpack(root));
        const QString exported = home + QStringLiteral("/получатели.xlsx");
        const Run exportRun = runPackaged(root, home, {QStringLiteral("--export"), exported});
        QVERIFY2(exportRun.code == 0, qPrintable(exportRun.out + exportRun.err));
        QVERIFY2(exportRun.out.contains(QStringLiteral("Выгружено получателей: 1.")),
                 qPrintable(exportRun.out));
        QVERIFY(QFileInfo(exported).size() > 0);

        // The table is read back in this process, after the second unpack, to show the imported
        // row survived the upgrade.
        TDM dm;
        dm.DataModuleCreate(data);
        QCOMPARE(dm.Klient()->recordCount(), 1);
        QCOMPARE(dm.Klient()->text(QStringLiteral("Name")), QStringLiteral("Пакетов Пётр"));
    }

    // The window, started from the menu, works in the user's data folder too.
    void window_opensTheUsersTables()
    {
        const QString root = m_work.filePath(QStringLiteral("window-root"));
        QVERIFY(unpack(root));
        const QString home = makeHome(QStringLiteral("window-home"));
        QVERIFY(!home.isEmpty());
        QStringList command = packagedCommand(root, home, {});
        QProcess window;
        window.setStandardOutputFile(QProcess::nullDevice());
        window.setStandardErrorFile(QProcess::nullDevice());
        window.start(command.takeFirst(), command);
        QVERIFY(window.waitForStarted());

        // Resolved through any links before being handed to RunningProcess::find.
        const QString program =
            QFileInfo(root + QStringLiteral("/usr/lib/marvento/Vozaziz")).canonicalFilePath();
        qint64 pid = -1;
        // pid is assigned inside the condition so the value found is kept after the wait. The
        // search is retried for up to 30 s because env or runuser stands between the QProcess and
        // the program.
        QTRY_VERIFY_WITH_TIMEOUT((pid = RunningProcess::find(program)) > 0, 30000);
        // Klient.DB being open shows the window reached its tables, not merely that the process
        // started.
        QTRY_VERIFY_WITH_TIMEOUT(
            RunningProcess::openFiles(pid).contains(QStringLiteral("Klient.DB")), 30000);
        // /proc/PID/cwd is a link to the process's working directory. It is compared with the
        // canonical home because the link holds a resolved path.
        QCOMPARE(QFile::symLinkTarget(QStringLiteral("/proc/%1/cwd").arg(pid)),
                 QFileInfo(home).canonicalFilePath() + QStringLiteral("/.local/share/Marvento"));
        ::kill(pid_t(pid), SIGTERM);
        // Checks that the command QProcess started also ends once the program has been told to
        // stop.
        QVERIFY(window.waitForFinished(30000));
    }

    void lintian_findsNoErrors()
    {
        const QString lintian = QStandardPaths::findExecutable(QStringLiteral("lintian"));
        // lintian is optional: without it the test is skipped, not failed.
        if (lintian.isEmpty())
            QSKIP("lintian is not installed (Debian package lintian): the package is not checked");
        // --fail-on error gives a nonzero exit only for errors, not warnings. --allow-root is
        // needed because the tests may run as root.
        const Run run = runCommand(lintian, {QStringLiteral("--fail-on"), QStringLiteral("error"),
                                             QStringLiteral("--allow-root"), m_package});
        QVERIFY2(run.code == 0, qPrintable(run.out + run.err));
    }
};

QTEST_GUILESS_MAIN(TestPackage)
#include "tst_package.moc"
