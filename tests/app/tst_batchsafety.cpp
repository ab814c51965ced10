#include "data/datafolderlock.h"
#include "data/tdm.h"
#include "tests/support/testinstall.h"
#include "tests/support/testrecipients.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

namespace {

struct Run
{
    int code = -1;
    QString err;
};

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("[unreadable]");
}

} // namespace

// The program itself, as a script runs it from the base folder: what its batch modes may
// write, and how they share the data folder with a window that is open.
class TestBatchSafety : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_install = std::make_unique<TestInstall>();
        QVERIFY2(m_install->isValid(), qPrintable(m_install->error()));
        QVERIFY(m_install->addCompleteSender());
        TDM dm;
        dm.DataModuleCreate(m_install->baseFolder());
        addTestRecipient(*dm.Klient(), QStringLiteral("Иванову"),
                         {{"IndexPost", "101000"}, {"Adres", "Москва"}, {"MetZakaz", "True"}});
        QDir root(m_install->root());
        QVERIFY(root.mkdir(QStringLiteral("links")));
        QVERIFY(QFile::link(m_install->databaseFolder(), root.filePath("links/db")));
        QVERIFY(QFile::link(m_install->baseFolder(), root.filePath("links/system")));
        for (const char* own : {"marvento.ini", "export.xlsx", "journal.xlsx", "Мой.fr3"}) {
            QFile file(QDir(m_install->baseFolder()).filePath(QString::fromUtf8(own)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("own file");
        }
    }
    void cleanup() { m_install.reset(); }

    // No batch mode replaces a table or a file of the program, however the path reaches
    // it; the file stays as it was and the run fails with a message.
    void outputOverProgramFile_isRefused_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("target"); // relative to the installation root
        QTest::newRow("envelopes over a table")
            << QStringList{"--export-envelopes", "C5", "--output", "db/Klient.DB"}
            << "system/db/Klient.DB";
        QTest::newRow("envelopes over a table through a linked folder")
            << QStringList{"--export-envelopes", "C5", "--output", "../links/db/MyData.DB"}
            << "system/db/MyData.DB";
        QTest::newRow("template envelopes over the template")
            << QStringList{"--export-envelopes", "C4", "--output", "Мой.fr3"} << "system/Мой.fr3";
        QTest::newRow("a form over the settings")
            << QStringList{"--export-form", "103", "--output", "marvento.ini"}
            << "system/marvento.ini";
        QTest::newRow("a form over the journal template")
            << QStringList{"--export-form=103", "--output=journal.xlsx"} << "system/journal.xlsx";
        QTest::newRow("export over the print log")
            << QStringList{"--export", "db/PrintDaY.DB"} << "system/db/PrintDaY.DB";
        QTest::newRow("export over its template through a linked folder")
            << QStringList{"--export", "../links/system/export.xlsx"} << "system/export.xlsx";
    }
    void outputOverProgramFile_isRefused()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, target);
        const QString path = QDir(m_install->root()).filePath(target);
        const QByteArray before = readAll(path);
        const Run run = runProgram(arguments);
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains(QStringLiteral("папке данных программы")) ||
                     run.err.contains(QStringLiteral("файл самой программы")),
                 qPrintable(run.err));
        QCOMPARE(readAll(path), before);
        QCOMPARE(QDir(QFileInfo(path).absolutePath()).entryList({QFileInfo(path).fileName() + '*'}),
                 QStringList{QFileInfo(path).fileName()});
    }

    // A lock file no running program holds (empty after a kill while it was written, or
    // naming some other live process) stops nothing; a window that works on the folder
    // stops every batch run, which names it.
    void lock_staleIsTakenOver_liveWindowIsNamed()
    {
        const QString lockFile =
            QDir(m_install->databaseFolder()).filePath(DataFolderLock::lockFileName());
        const QString pdf = QDir(m_install->baseFolder()).filePath(QStringLiteral("out.pdf"));
        QFile empty(lockFile);
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        Run run = runProgram({"--export-form", "103", "--output", pdf});
        QVERIFY2(run.code == 0, qPrintable(run.err));

        QProcess window;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        window.setProcessEnvironment(env);
        window.setWorkingDirectory(m_install->baseFolder());
        window.start(QStringLiteral(VOZAZIZ), {});
        QVERIFY(window.waitForStarted());
        const QByteArray windowLine = QByteArray::number(window.processId()) + '\n';
        QTRY_VERIFY_WITH_TIMEOUT(readAll(lockFile).startsWith(windowLine), 60000);

        run = runProgram({"--export-form", "103", "--output", pdf});
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains(QStringLiteral("процесс %1, Vozaziz").arg(window.processId())),
                 qPrintable(run.err));

        window.kill(); // the lock file stays behind, naming a process that is gone
        QVERIFY(window.waitForFinished());
        QVERIFY(readAll(lockFile).startsWith(windowLine));
        run = runProgram({"--export-form", "103", "--output", pdf});
        QVERIFY2(run.code == 0, qPrintable(run.err));
    }

private:
    Run runProgram(const QStringList& arguments)
    {
        QProcess program;
        program.setWorkingDirectory(m_install->baseFolder());
        program.start(QStringLiteral(VOZAZIZ), arguments);
        if (!program.waitForFinished(120000))
            return {-1, QStringLiteral("[did not finish]")};
        return {program.exitCode(), QString::fromUtf8(program.readAllStandardError())};
    }

    std::unique_ptr<TestInstall> m_install;
};

QTEST_GUILESS_MAIN(TestBatchSafety)
#include "tst_batchsafety.moc"
