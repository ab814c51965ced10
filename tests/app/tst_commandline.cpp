/*
 * Runs the built program as a separate process, as a script would, and checks its exit code, its
 * output streams and the files it leaves behind. runProgram starts the program with every display
 * variable removed and collects the result in a Run, and tableFiles fingerprints a folder's tables
 * so a test can prove they were not changed. The data-driven answers test covers help, version and
 * every kind of command-line error, each run in an empty temporary folder. The other two tests
 * build a test installation first and then drive real work: a form export from another folder, and
 * preparing a private PostgreSQL server and copying the installation onto it.
 */
#include "data/cursor.h"
#include "data/tdm.h"
#include "tests/support/privatepgserver.h"
#include "tests/support/serverinstall.h"
#include "tests/support/testinstall.h"
#include "tests/support/testrecipients.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Result of one program run; the defaults (not finished, code -1, empty texts) describe a run that
// never completed.
struct Run
{
    // True only when the process ended by itself within the time limit; a crash or a kill leaves
    // it false.
    bool finished = false;
    int code = -1;
    QString out;
    QString err;
};

// The program as a script runs it, with no display at all: a program that opened its window
// instead would not end normally.
Run runProgram(const QString& program, const QStringList& arguments, const QString& folder)
{
    // The process is local, so a program still running at the end of this function is killed here
    // rather than left behind.
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removing these three variables leaves the program no platform plugin or display server to
    // open a window on.
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(name));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(folder);
    process.start(program, arguments);
    Run run;
    // Waits at most 60000 ms, one minute; a normal exit with any code counts as finished, while a
    // crash does not.
    run.finished = process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit;
    if (!run.finished)
        process.kill();
    // Read after the wait, so the code and both streams hold everything the program wrote up to
    // its end.
    run.code = process.exitCode();
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// The table files of a folder with a hash of each: what "left as they were" compares.
QStringList tableFiles(const QString& folder)
{
    QStringList files;
    // Both spellings of the extension are listed so tables whose names end in ".DB" are also
    // fingerprinted.
    QDirIterator it(folder, {QStringLiteral("*.db"), QStringLiteral("*.DB")}, QDir::Files);
    while (it.hasNext()) {
        // A file that cannot be opened is left out of the list rather than failing the comparison.
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            files << file.fileName() + u' ' +
                         QString::fromLatin1(
                             QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1)
                                 .toHex());
    }
    // Sorting makes the list independent of the order in which the directory is walked, so two
    // listings compare equal whenever the same files have the same bytes.
    files.sort();
    return files;
}

} // namespace

// The program's one command line, run as the real program.
class TestCommandLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the arguments, the expected exit code, texts that must all appear on standard
    // output, and one text standard error must contain; a row with code 0 expects standard error
    // to stay empty.
    void answers_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("outParts");
        QTest::addColumn<QString>("errPart");
        // The help text must list an example of each mode and the three exit codes: 0 done, 1
        // failed, 2 bad command line.
        QTest::newRow("help") << QStringList{"--help"} << 0
                              << QStringList{"Vozaziz --export-envelopes C5 --output ",
                                             "Vozaziz --export-envelopes FR --template ",
                                             "Vozaziz --export-form 103 --output ",
                                             "Vozaziz --import ",
                                             "Vozaziz --export ",
                                             "Пример: Vozaziz --server-init\n",
                                             "Пример: Vozaziz --copy-to-server\n",
                                             "--version",
                                             "0  готово",
                                             "1  не удалось",
                                             "2  неверная командная строка"}
                              << QString();
        // Help asked for beside a mode still wins: the mode is not run and the exit-code section
        // is printed.
        QTest::newRow("help beside a mode") << QStringList{"--export-form=103", "-h"} << 0
                                            << QStringList{"Коды завершения"} << QString();
        // The expected text is joined at compile time with the version macro, so it must expand to
        // a string literal.
        QTest::newRow("version") << QStringList{"--version"} << 0
                                 << QStringList{"Vozaziz (Marvento) " MARVENTO_VERSION}
                                 << QString();
        QTest::newRow("unknown option")
            << QStringList{"--bogus"} << 2 << QStringList{}
            << "Неизвестный параметр «--bogus»; список параметров: Vozaziz --help.";
        // Only the name before "=" is quoted in the error, so "-colour=red" is reported as
        // "-colour".
        QTest::newRow("unknown option beside a mode")
            << QStringList{"--export-form", "103", "--output", "x.pdf", "-colour=red"} << 2
            << QStringList{} << "Неизвестный параметр «-colour»";
        QTest::newRow("missing value") << QStringList{"--export-form"} << 2 << QStringList{}
                                       << "После параметра --export-form нужно указать номер "
                                          "формы.";
        QTest::newRow("missing output")
            << QStringList{"--export-envelopes", "C5", "--output"} << 2 << QStringList{}
            << "После параметра --output нужно указать файл.";
        // An option where a value is due is not taken as that value: "--output" is refused as an
        // envelope type.
        QTest::newRow("option for a value")
            << QStringList{"--export-envelopes", "--output", "x.pdf"} << 2 << QStringList{}
            << "После параметра --export-envelopes нужно указать тип конверта.";
        // "--import=" with nothing after the sign counts as a missing value, not as an empty file
        // name.
        QTest::newRow("empty value") << QStringList{"--import="} << 2 << QStringList{}
                                     << "После параметра --import нужно указать файл.";
        QTest::newRow("two modes")
            << QStringList{"--export-envelopes", "C5", "--export-form", "103", "--output", "x.pdf"}
            << 2 << QStringList{} << "Укажите что-то одно: --export-envelopes или --export-form.";
        QTest::newRow("option of another mode")
            << QStringList{"--import", "a.csv", "--template", "Мой.fr3"} << 2 << QStringList{}
            << "Параметр --template не относится к режиму --import.";
        QTest::newRow("no mode") << QStringList{"--output", "x.pdf"} << 2 << QStringList{}
                                 << "Не указан режим";
        QTest::newRow("value for a mode without one")
            << QStringList{"--server-init", "office"} << 2 << QStringList{}
            << "Лишний аргумент «office»";
        QTest::newRow("two server modes")
            << QStringList{"--server-init", "--copy-to-server"} << 2 << QStringList{}
            << "Укажите что-то одно: --server-init или --copy-to-server.";
        // A well-formed line that fails to run gives code 1, not 2: the empty temporary folder has
        // no server settings.
        QTest::newRow("server mode without a server")
            << QStringList{"--copy-to-server"} << 1 << QStringList{} << "не указан сервер";
        QTest::newRow("stray word")
            << QStringList{"конверты"} << 2 << QStringList{} << "Лишний аргумент «конверты»";
    }
    void answers()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QFETCH(QStringList, outParts);
        QFETCH(QString, errPart);
        // An empty temporary folder as the working directory, so the check at the end sees any
        // file or data folder the program creates there.
        const QTemporaryDir elsewhere;
        const Run run = runProgram(QStringLiteral(VOZAZIZ), arguments, elsewhere.path());
        // A program that opened a window would hang until the timeout and fail here.
        QVERIFY(run.finished);
        QCOMPARE(run.code, code);
        for (const QString& part : outParts)
            QVERIFY2(run.out.contains(part), qPrintable(part + u'\n' + run.out));
        if (code == 0) {
            QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
        } else {
            // On any error standard output stays empty and the whole message is on standard error.
            QVERIFY(run.out.isEmpty());
            QVERIFY2(run.err.contains(errPart), qPrintable(run.err));
            // Exactly one newline: the message is a single line ending in a line break.
            QCOMPARE(run.err.count(u'\n'), 1); // one line
        }
        QVERIFY(QDir(elsewhere.path()).isEmpty()); // nothing written, no data folder made
    }

    // Called by its full path from some other folder, the program works on its own
    // installation's tables; a file named without a path lands in the current folder.
    void batchMode_byFullPathFromAnotherFolder()
    {
        // Fixture installation with its own base and database folders; isValid reports why it
        // could not be made.
        TestInstall install;
        QVERIFY2(install.isValid(), qPrintable(install.error()));
        {
            // The data module lives only inside this block, so it is destroyed before the program
            // opens the same tables.
            TDM dm;
            dm.DataModuleCreate(install.baseFolder());
            addTestRecipient(*dm.Klient(), QStringLiteral("Иванову"),
                             {{"IndexPost", "101000"}, {"Adres", "Москва"}, {"MetZakaz", "True"}});
        }
        // The program is copied into the installation's base folder so that it is started from
        // there while its working directory is elsewhere.
        const QString program = QDir(install.baseFolder()).filePath(QStringLiteral("Vozaziz"));
        QVERIFY(QFile::copy(QStringLiteral(VOZAZIZ), program));
        const QTemporaryDir elsewhere;
        const Run run = runProgram(program,
                                   {QStringLiteral("--export-form"), QStringLiteral("103"),
                                    QStringLiteral("--output"), QStringLiteral("реестр.pdf")},
                                   elsewhere.path());
        QVERIFY(run.finished);
        QVERIFY2(run.code == 0, qPrintable(run.err));
        // The relative output name must resolve against the working directory, not against the
        // program's folder.
        QVERIFY(QFileInfo(QDir(elsewhere.path()).filePath(QStringLiteral("реестр.pdf"))).size() >
                0);
        // The file must be the only entry there, so no data folder or other file was created
        // beside it.
        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList{QStringLiteral("реестр.pdf")});
    }

    // Preparing a server and moving an installation onto it, as the office's administrator
    // does it: the program run for real against a private server.
    void serverInitThenCopy()
    {
        // One recipient has MetPrint set and one has no marks, so after the copy the test can
        // check that marks came across.
        TestInstall install;
        QVERIFY2(install.isValid(), qPrintable(install.error()));
        {
            TDM dm;
            dm.DataModuleCreate(install.baseFolder());
            addTestRecipient(*dm.Klient(), QStringLiteral("Иванов"), {{"MetPrint", "True"}});
            addTestRecipient(*dm.Klient(), QStringLiteral("Петров"));
        }
        // A private PostgreSQL server for this test alone; createDatabase then makes the empty
        // database "office" on it.
        const PrivatePgServer server;
        QVERIFY2(server.isRunning(), qPrintable(server.error()));
        QString error;
        QVERIFY2(server.createDatabase(QStringLiteral("office"), &error), qPrintable(error));
        // Writes server settings into the installation's ini file, pointing it at the "office"
        // database, so the program's server modes find the server.
        QVERIFY(ServerInstall::writeIni(
            install.baseFolder(),
            ServerInstall::section(server, QStringLiteral("office"), QStringLiteral("a"))));
        // Fingerprints of the local tables taken before any run, to prove at the end that the copy
        // left them untouched.
        const QStringList files = tableFiles(install.databaseFolder());
        QVERIFY(!files.isEmpty());
        const auto vozaziz = [&](const QString& mode) {
            return runProgram(QStringLiteral(VOZAZIZ), {mode}, install.baseFolder());
        };

        // Copying before the server is prepared fails with code 1, and the message names
        // --server-init as the step to run first.
        Run run = vozaziz(QStringLiteral("--copy-to-server"));
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains(QStringLiteral("--server-init")), qPrintable(run.err));

        run = vozaziz(QStringLiteral("--server-init"));
        QVERIFY2(run.code == 0, qPrintable(run.err));
        QVERIFY2(run.out.contains(QStringLiteral("Таблицы программы созданы")),
                 qPrintable(run.out));
        // A second --server-init finds the program's tables already there and refuses with code 1.
        run = vozaziz(QStringLiteral("--server-init"));
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains(QStringLiteral("уже есть таблицы программы")),
                 qPrintable(run.err));

        run = vozaziz(QStringLiteral("--copy-to-server"));
        QVERIFY2(run.code == 0, qPrintable(run.err));
        // Each count is wrapped in newlines so it must be a whole line: "Klient: записей 2" also
        // matches inside "записей 20" otherwise.
        for (const char* line : {"\nKlient: записей 2\n", "\nMyData: записей 0\n",
                                 "\nid: записей 1\n", "\nPrintDaY: записей 0\n"})
            QVERIFY2(run.out.contains(QString::fromUtf8(line)), qPrintable(line + run.out));
        // A second copy would double the book.
        run = vozaziz(QStringLiteral("--copy-to-server"));
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains(QStringLiteral("только в пустую базу")), qPrintable(run.err));
        // Both copies, the good one and the refused one, read the local tables without changing a
        // byte of them.
        QCOMPARE(tableFiles(install.databaseFolder()), files);

        // The installation now works on the server, with its marks as this seat's.
        TDM dm;
        // Opened after the runs with the ini now naming the server, the data module uses the
        // PostgreSQL engine and sees the two copied recipients.
        dm.DataModuleCreate(install.baseFolder());
        QCOMPARE(dm.database().engine(), Database::Engine::PostgreSql);
        QCOMPARE(dm.Klient()->recordCount(), 2);
        QVERIFY(dm.Klient()->locate(QStringLiteral("Name"), QStringLiteral("Иванов")));
        QCOMPARE(dm.Klient()->text(QStringLiteral("MetPrint")), QStringLiteral("True"));
    }
};

QTEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
