/*
 * Tests how the data module starts on a folder prepared by TestInstall: which tables open when a
 * file is missing, garbled or lacks an index, and how the first failure is reported through
 * openFailure. It also checks that the start tightens the folder's file modes without changing
 * content, and that a row posted by a child process survives the child being killed. Two modules
 * on one folder must store distinct keys, and OpenFailure must word a full disk as such. The
 * remaining cases cover DataFolderLock: one holder per folder, takeover of a lock left by a killed
 * or foreign process, release when the lock is destroyed, and refusal for a missing folder.
 */
#include "data/cursor.h"
#include "data/dataerror.h"
#include "data/datafolderlock.h"
#include "data/tdm.h"
#include "tests/support/killedchild.h"
#include "tests/support/testinstall.h"
#include "tests/support/testrecipients.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QtTest>

namespace {

// Returns an empty array when the file cannot be opened.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestDataModule : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startupFolders_data()
    {
        QTest::addColumn<QString>("damage"); // what is wrong with the db folder
        QTest::addColumn<QStringList>("open");
        QTest::addColumn<QString>("failedFile"); // the file named to the user
        QTest::addColumn<int>("reason");
        // Tables in the order the test walks them. Each case expects a prefix of this list: the
        // tables before the failing file open, and none after it. For example "Kateg.db damaged"
        // expects user, Klient and User_Name, which is all.mid(0, 3).
        const QStringList all = {"user",   "Klient",   "User_Name", "Kateg",
                                 "MyData", "PrintDaY", "id",        "info"};
        const int noFolder = int(OpenFailure::Reason::NoFolder);
        const int missing = int(OpenFailure::Reason::Missing);
        const int damaged = int(OpenFailure::Reason::Damaged);
        // -1 marks no failure. With failedFile empty, openFailure must be absent, and the reason
        // is then never compared.
        QTest::newRow("complete") << "" << all << "" << -1;
        QTest::newRow("no db folder") << "nodb" << QStringList() << "user.db" << noFolder;
        QTest::newRow("user.db missing") << "rm:user.db" << QStringList() << "user.db" << missing;
        QTest::newRow("info.DB missing") << "rm:info.DB" << all.mid(0, 7) << "info.DB" << missing;
        QTest::newRow("Klient.DB missing")
            << "rm:Klient.DB" << all.mid(0, 1) << "Klient.DB" << missing;
        QTest::newRow("Kateg.db damaged")
            << "garble:Kateg.db" << all.mid(0, 3) << "Kateg.db" << damaged;
        QTest::newRow("MyData.DB damaged")
            << "garble:MyData.DB" << all.mid(0, 4) << "MyData.DB" << damaged;
        QTest::newRow("Klient.DB lacks index")
            << "dropindex:Klient.DB" << all.mid(0, 1) << "Klient.DB" << damaged;
    }
    void startupFolders()
    {
        QFETCH(QString, damage);
        QFETCH(QStringList, open);
        QFETCH(QString, failedFile);
        QFETCH(int, reason);
        TestInstall install;
        QVERIFY(install.isValid());
        const QDir db(install.databaseFolder());
        // For "rm:user.db" the section after the colon is "user.db". For "nodb" and the complete
        // case it is empty and unused.
        const QString target = damage.section(u':', 1);
        if (damage == u"nodb") {
            QVERIFY(QDir(install.databaseFolder()).removeRecursively());
        } else if (damage.startsWith(u"rm:")) {
            QVERIFY(QFile::remove(db.filePath(target)));
        } else if (damage.startsWith(u"garble:")) {
            // Truncates the file and fills it with 4096 bytes of 'x', which the table must then
            // fail to open as damaged.
            QFile f(db.filePath(target));
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(QByteArray(4096, 'x'));
        } else if (damage.startsWith(u"dropindex:")) {
            QProcess sqlite;
            // Drops the index named Name1 with the sqlite3 tool. The case is skipped where the
            // tool is missing or fails.
            sqlite.start(QStringLiteral("sqlite3"), {db.filePath(target), "DROP INDEX \"Name1\""});
            if (!sqlite.waitForFinished() || sqlite.exitCode() != 0)
                QSKIP("sqlite3 command not available");
        }
        TDM dm;
        dm.DataModuleCreate(install.baseFolder());
        const QList<Cursor*> cursors = {dm.user(),   dm.Klient(),   dm.User_Name(), dm.Kateg(),
                                        dm.MyData(), dm.PrintDaY(), dm.id(),        dm.info()};
        QStringList opened;
        for (Cursor* c : cursors) {
            // The User_Name cursor is labelled by hand, and every other cursor by its tableName.
            if (c->isOpen())
                opened << (c == dm.User_Name() ? QStringLiteral("User_Name") : c->tableName());
        }
        QCOMPARE(opened, open);
        QCOMPARE(dm.openFailure().has_value(), !failedFile.isEmpty());
        if (dm.openFailure()) {
            QCOMPARE(dm.openFailure()->fileName, failedFile);
            QCOMPARE(int(dm.openFailure()->reason), reason);
            // The message must name the failing file, except for a missing folder, where it must
            // contain "Папка" instead.
            QVERIFY(dm.openFailure()->message().contains(
                reason == int(OpenFailure::Reason::NoFolder) ? QStringLiteral("Папка")
                                                             : failedFile));
        }
        // The start never recreates a removed info.DB or db folder, so the file exists afterwards
        // only in the other cases.
        QCOMPARE(QFileInfo::exists(db.filePath(QStringLiteral("info.DB"))),
                 damage != u"nodb" && damage != u"rm:info.DB");
    }

    void basePathIsTrimmedForTheDatabase()
    {
        TestInstall install;
        TDM dm;
        // Two trailing blanks on the base path must not keep the tables from opening.
        dm.DataModuleCreate(install.baseFolder() + QStringLiteral("  "));
        QVERIFY(dm.info()->isOpen());
    }

    // The folder holds the mail login and password: whatever mode an older installation left,
    // the start makes it the user's alone, and changes no content.
    void start_tightensDataFolderModes()
    {
        TestInstall install;
        const QDir db(install.databaseFolder());
        const QString id = db.filePath(QStringLiteral("id.DB"));
        const QString sub = db.filePath(QStringLiteral("old"));
        // A subfolder holding a file, and a link to a file outside the folder, so that the start
        // meets each kind of entry.
        QVERIFY(db.mkdir(QStringLiteral("old")));
        QFile note(QDir(sub).filePath(QStringLiteral("note.txt")));
        QVERIFY(note.open(QIODevice::WriteOnly) && note.write("x") == 1);
        note.close();
        QTemporaryDir outside;
        const QString foreign = QDir(outside.path()).filePath(QStringLiteral("foreign.txt"));
        QFile(foreign).open(QIODevice::WriteOnly);
        QVERIFY(QFile::link(foreign, db.filePath(QStringLiteral("link.txt"))));
        const auto open =
            QFileDevice::Permissions(0x7755); // rwxr-xr-x for owner, user, group, other
        // Read and write for the owner, read for user, group and other.
        const auto readable = QFileDevice::Permissions(0x6644);
        for (const QString& folder : {db.path(), sub})
            QVERIFY(QFile::setPermissions(folder, open));
        for (const QString& file : {id, foreign})
            QVERIFY(QFile::setPermissions(file, readable));
        // The note is read-only for everyone.
        QVERIFY(QFile::setPermissions(note.fileName(), QFileDevice::Permissions(0x4444)));
        const QByteArray before = readAll(id);

        TDM dm;
        dm.DataModuleCreate(install.baseFolder());
        QVERIFY(dm.id()->isOpen());

        // Masks out Qt's "user" bits, which follow the running user's access rather than the
        // stored mode, and keeps owner, group and other. Example: rw-r--r-- gives 0x6644 & 0x7077
        // = 0x6044.
        const auto mode = [](const QString& path) {
            return QFileInfo(path).permissions() & 0x7077;
        };
        // Folders end with read, write and execute for the owner alone.
        QCOMPARE(mode(db.path()), QFileDevice::Permissions(0x7000));
        QCOMPARE(mode(sub), QFileDevice::Permissions(0x7000));
        // Symbolic links are skipped here, and the file behind the link is checked below.
        for (const QString& name : db.entryList(QDir::Files))
            if (!QFileInfo(db.filePath(name)).isSymLink())
                QCOMPARE(mode(db.filePath(name)), QFileDevice::Permissions(0x6000));
        // Tightened, never widened: a file the user made read-only stays so.
        QCOMPARE(mode(note.fileName()), QFileDevice::Permissions(0x4000));
        // A link's target outside the folder is not ours to change.
        QCOMPARE(mode(foreign), QFileDevice::Permissions(0x6044));
        // The start changes modes only: the bytes of id.DB are the same as before.
        QCOMPARE(readAll(id), before);
    }

    void postedRow_survivesKilledProcess()
    {
        TestInstall install;
        // wordBeforeKill runs DURABILITY_CHILD on the base folder and returns what the child
        // printed before it was killed. "posted" means the child got as far as posting its row.
        QCOMPARE(wordBeforeKill(QStringLiteral(DURABILITY_CHILD), {install.baseFolder()}),
                 QByteArray("posted"));

        // A fresh module opens the folder again and must find exactly that one row, with its
        // values.
        TDM dm;
        dm.DataModuleCreate(install.baseFolder());
        Cursor* k = dm.Klient();
        QCOMPARE(k->recordCount(), 1);
        QCOMPARE(k->text(QStringLiteral("Name")), QStringLiteral("Сохранённый"));
        QCOMPARE(k->text(QStringLiteral("MetZakaz")), QStringLiteral("True"));
    }

    // Two programs on one folder both show key 1 for their new row; each store takes the
    // key again in its own transaction, so neither store fails and no row is lost.
    void twoDataModules_insertingAtOnce_storeDistinctKeys()
    {
        TestInstall install;
        QVERIFY(install.isValid());
        TDM first, second;
        first.DataModuleCreate(install.baseFolder());
        second.DataModuleCreate(install.baseFolder());
        Cursor* a = first.Klient();
        Cursor* b = second.Klient();
        // Each module numbers its new row from what it sees, so both show 1 before either posts.
        a->insert();
        b->insert();
        QCOMPARE(a->value(QStringLiteral("Kod")).toInt(), 1);
        QCOMPARE(b->value(QStringLiteral("Kod")).toInt(), 1);
        a->setValue(QStringLiteral("Name"), QStringLiteral("Первый"));
        b->setValue(QStringLiteral("Name"), QStringLiteral("Второй"));
        a->post();
        b->post();
        // After both posts, a keeps 1 and b's row is stored as 2, because 1 was taken in the
        // meantime.
        QCOMPARE(a->value(QStringLiteral("Kod")).toInt(), 1);
        QCOMPARE(b->value(QStringLiteral("Kod")).toInt(), 2);
        // A key the caller chose is stored as it is, and a taken one is refused.
        addTestRecipient(*a, QStringLiteral("Третий"), {{"Kod", 10}});
        QCOMPARE(a->value(QStringLiteral("Kod")).toInt(), 10);
        b->insert();
        b->setValue(QStringLiteral("Kod"), 10);
        // A second row with key 10 throws on post, and cancel drops the pending insert.
        QVERIFY_THROWS_EXCEPTION(DataError, b->post());
        b->cancel();

        TDM reader;
        reader.DataModuleCreate(install.baseFolder());
        QStringList stored;
        Cursor* k = reader.Klient();
        // An empty index name walks the rows in the order the test expects them: 1, 2, 10.
        k->setIndexName(QString());
        for (k->first(); !k->eof(); k->next())
            stored << k->text(QStringLiteral("Kod")) + u' ' + k->text(QStringLiteral("Name"));
        QCOMPARE(stored, (QStringList{"1 Первый", "2 Второй", "10 Третий"}));
    }

    // A table that cannot be opened for want of room is reported as such, naming the file.
    void openFailure_fullDisk_saysSo()
    {
        TestInstall install;
        QVERIFY(install.isValid());
        // classify works from the message text. Here the "database or disk is full" tail gives
        // Full.
        const OpenFailure failure = OpenFailure::classify(
            QStringLiteral("Klient"), QStringLiteral("Klient.DB"), install.databaseFolder(),
            QStringLiteral("Таблица Klient (Klient.DB): не удалось открыть. database or disk is "
                           "full"));
        QCOMPARE(failure.reason, OpenFailure::Reason::Full);
        // line() must quote the file in «», say there is no room, and fit on one line.
        QVERIFY2(failure.line().contains(QStringLiteral("«Klient.DB»")),
                 qPrintable(failure.line()));
        QVERIFY2(failure.line().contains(QStringLiteral("нет места")), qPrintable(failure.line()));
        QVERIFY(!failure.line().contains(u'\n'));
    }

    // One program per data folder: a second one is refused while the first runs, and the
    // lock of a killed program is taken over.
    void folderLock_refusesSecondProgram_recoversFromKilledOne()
    {
        TestInstall install;
        QVERIFY(install.isValid());
        QProcess holder;
        // The child locks the folder and prints "locked". It gets up to twenty seconds to do so.
        holder.start(QStringLiteral(FOLDERLOCK_CHILD), {install.databaseFolder()});
        QVERIFY(holder.waitForStarted());
        QVERIFY(holder.waitForReadyRead(20000));
        QCOMPARE(holder.readAllStandardOutput().trimmed(), QByteArray("locked"));

        // A lock in this process is refused while the child holds the folder, and its refusal
        // names the folder in native separators.
        DataFolderLock second(install.databaseFolder());
        QCOMPARE(second.acquire(), DataFolderLock::Result::HeldByAnother);
        QVERIFY(second.refusal().contains(QDir::toNativeSeparators(install.databaseFolder())));
        // The refusal says which process holds the folder.
        QCOMPARE(second.holder().pid, holder.processId());
        QVERIFY2(second.refusal().contains(
                     QStringLiteral("процесс %1, folderlock_child").arg(holder.processId())),
                 qPrintable(second.refusal()));
        holder.kill(); // SIGKILL: the lock file stays behind
        QVERIFY(holder.waitForFinished());
        QVERIFY(QFileInfo::exists(
            QDir(install.databaseFolder()).filePath(DataFolderLock::lockFileName())));
        // The same lock object, refused before, now takes the folder: its holder is dead, though
        // the file remains.
        QCOMPARE(second.acquire(), DataFolderLock::Result::Acquired);
        {
            // A third lock in this same process is refused too, so the hold belongs to the lock
            // object, not to the process.
            DataFolderLock third(install.databaseFolder());
            QCOMPARE(third.acquire(), DataFolderLock::Result::HeldByAnother);
        }
    }

    // A lock file that no running program holds is taken over, whatever it says: empty (a
    // kill while it was written), unreadable, or naming a live process of another program.
    void folderLock_leftBehind_isTakenOver_data()
    {
        QTest::addColumn<QString>("content");
        QTest::newRow("empty") << "";
        QTest::newRow("not a lock") << "garbage";
        QTest::newRow("a live process of another program") << "sleeper";
    }
    void folderLock_leftBehind_isTakenOver()
    {
        QFETCH(QString, content);
        TestInstall install;
        QVERIFY(install.isValid());
        QProcess sleeper;
        QByteArray bytes = content.toUtf8();
        if (content == u"sleeper") {
            // A live process that holds no lock. Its pid goes into the file with another program's
            // name and this host, so the file names a running pid and must still be taken over.
            sleeper.start(QStringLiteral("sleep"), {QStringLiteral("600")});
            QVERIFY(sleeper.waitForStarted());
            bytes = QByteArray::number(sleeper.processId()) + "\nVozaziz\n" +
                    QSysInfo::machineHostName().toUtf8() + '\n';
        }
        const QString lockFile =
            QDir(install.databaseFolder()).filePath(DataFolderLock::lockFileName());
        QFile file(lockFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();

        {
            DataFolderLock lock(install.databaseFolder());
            // acquire succeeds whatever the file held before.
            QCOMPARE(lock.acquire(), DataFolderLock::Result::Acquired);
            QVERIFY(file.open(QIODevice::ReadOnly));
            // The file's first line now holds this process's pid.
            QCOMPARE(file.readLine().trimmed(),
                     QByteArray::number(QCoreApplication::applicationPid()));
            file.close();
            // Really held: another program is refused now.
            QCOMPARE(wordBeforeKill(QStringLiteral(FOLDERLOCK_CHILD), {install.databaseFolder()}),
                     QByteArray("refused"));
        }
        // The sleeper is stopped so that it does not outlive the test by its ten minutes.
        if (content == u"sleeper") {
            sleeper.kill();
            sleeper.waitForFinished();
        }
    }

    void folderLock_releasedAtEnd_missingFolderIsUnavailable()
    {
        TestInstall install;
        {
            DataFolderLock lock(install.databaseFolder());
            QCOMPARE(lock.acquire(), DataFolderLock::Result::Acquired);
        }
        // Destroying the lock removes its file.
        QVERIFY(!QFileInfo::exists(
            QDir(install.databaseFolder()).filePath(DataFolderLock::lockFileName())));
        // A folder that does not exist gives Unavailable, not HeldByAnother.
        DataFolderLock missing(install.databaseFolder() + QStringLiteral("/nowhere"));
        QCOMPARE(missing.acquire(), DataFolderLock::Result::Unavailable);
    }
};

QTEST_GUILESS_MAIN(TestDataModule)
#include "tst_datamodule.moc"
