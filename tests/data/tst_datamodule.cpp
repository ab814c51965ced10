#include "data/cursor.h"
#include "data/tdm.h"
#include "tests/support/testinstall.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtTest>

class TestDataModule : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startupFolders_data()
    {
        QTest::addColumn<QString>("damage"); // what is wrong with the db folder
        QTest::addColumn<QStringList>("open");
        const QStringList all = {"user",   "Klient",   "User_Name", "Kateg",
                                 "MyData", "PrintDaY", "id",        "info"};
        QTest::newRow("complete") << "" << all;
        QTest::newRow("no db folder") << "nodb" << QStringList();
        QTest::newRow("user.db missing") << "rm:user.db" << QStringList();
        QTest::newRow("info.DB missing") << "rm:info.DB" << all.mid(0, 7);
        QTest::newRow("Kateg.db damaged") << "garble:Kateg.db" << all.mid(0, 3);
        QTest::newRow("Klient.DB lacks index") << "dropindex:Klient.DB" << all.mid(0, 1);
    }
    void startupFolders()
    {
        QFETCH(QString, damage);
        QFETCH(QStringList, open);
        TestInstall install;
        QVERIFY(install.isValid());
        const QDir db(install.databaseFolder());
        const QString target = damage.section(u':', 1);
        if (damage == u"nodb") {
            QVERIFY(QDir(install.databaseFolder()).removeRecursively());
        } else if (damage.startsWith(u"rm:")) {
            QVERIFY(QFile::remove(db.filePath(target)));
        } else if (damage.startsWith(u"garble:")) {
            QFile f(db.filePath(target));
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(QByteArray(4096, 'x'));
        } else if (damage.startsWith(u"dropindex:")) {
            QProcess sqlite;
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
            if (c->isOpen())
                opened << (c == dm.User_Name() ? QStringLiteral("User_Name") : c->tableName());
        }
        QCOMPARE(opened, open);
        QCOMPARE(QFileInfo::exists(db.filePath(QStringLiteral("info.DB"))),
                 damage != u"nodb" && damage != u"rm:info.DB");
    }

    void basePathIsTrimmedForTheDatabase()
    {
        TestInstall install;
        TDM dm;
        dm.DataModuleCreate(install.baseFolder() + QStringLiteral("  "));
        QVERIFY(dm.info()->isOpen());
    }

    void postedRow_survivesKilledProcess()
    {
        TestInstall install;
        QProcess child;
        child.start(QStringLiteral(DURABILITY_CHILD), {install.baseFolder()});
        QVERIFY(child.waitForStarted());
        QVERIFY(child.waitForReadyRead(20000));
        QCOMPARE(child.readAllStandardOutput().trimmed(), QByteArray("posted"));
        child.kill(); // SIGKILL: no chance to close anything
        QVERIFY(child.waitForFinished());

        TDM dm;
        dm.DataModuleCreate(install.baseFolder());
        Cursor* k = dm.Klient();
        QCOMPARE(k->recordCount(), 1);
        QCOMPARE(k->text(QStringLiteral("Name")), QStringLiteral("Сохранённый"));
        QCOMPARE(k->text(QStringLiteral("MetZakaz")), QStringLiteral("True"));
    }
};

QTEST_GUILESS_MAIN(TestDataModule)
#include "tst_datamodule.moc"
