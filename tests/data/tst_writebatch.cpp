#include "data/cursor.h"
#include "data/dataerror.h"
#include "data/sqlitetablestore.h"
#include "data/tdm.h"
#include "data/writebatch.h"
#include "tests/support/testinstall.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

namespace {

void addKlient(Cursor& k, const QString& name)
{
    k.insert();
    k.setValue(QStringLiteral("Name"), name);
    k.post();
}

// What another program reading the file sees: only committed rows.
int committedRows(const QString& databaseFolder)
{
    int count = -1;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("peer"));
        db.setDatabaseName(QDir(databaseFolder).filePath(QStringLiteral("Klient.DB")));
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("SELECT COUNT(*) FROM Klient")) && q.next())
                count = q.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("peer"));
    return count;
}

} // namespace

class TestWriteBatch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        m_install = std::make_unique<TestInstall>();
        QVERIFY2(m_install->isValid(), qPrintable(m_install->error()));
        m_dm = std::make_unique<TDM>();
        m_dm->DataModuleCreate(m_install->baseFolder());
        QVERIFY(m_dm->Klient()->isOpen());
    }
    void cleanup()
    {
        m_dm.reset();
        m_install.reset();
    }

    void rowsOfABatch_areSeenAtOnceAndCommittedTogether()
    {
        Cursor& k = *m_dm->Klient();
        WriteBatch batch(k);
        addKlient(k, QStringLiteral("Б"));
        addKlient(k, QStringLiteral("А"));
        // Keys come from the rows written inside the batch.
        QVERIFY(k.locate(QStringLiteral("Name"), QStringLiteral("А")));
        QCOMPARE(k.value(QStringLiteral("Kod")).toInt(), 2);
        QCOMPARE(committedRows(m_install->databaseFolder()), 0);
        batch.checkpoint();
        QCOMPARE(committedRows(m_install->databaseFolder()), 2);
        addKlient(k, QStringLiteral("В"));
        QCOMPARE(committedRows(m_install->databaseFolder()), 2);
        batch.commit();
        QCOMPARE(committedRows(m_install->databaseFolder()), 3);
        // After the batch every post commits by itself again.
        addKlient(k, QStringLiteral("Г"));
        QCOMPARE(committedRows(m_install->databaseFolder()), 4);
    }

    void errorStoppingTheWalk_keepsRowsWrittenBeforeIt()
    {
        Cursor& k = *m_dm->Klient();
        try {
            WriteBatch batch(k);
            addKlient(k, QStringLiteral("А"));
            addKlient(k, QStringLiteral("Б"));
            throw DataError(QStringLiteral("сбой посреди обхода"));
        } catch (const DataError&) {
        }
        QCOMPARE(committedRows(m_install->databaseFolder()), 2);
        k.refresh();
        QCOMPARE(k.recordCount(), 2);
    }

    void batchesDoNotNest_andDeleteWithLogWaitsForTheEnd()
    {
        Cursor& k = *m_dm->Klient();
        addKlient(k, QStringLiteral("А"));
        WriteBatch batch(k);
        QVERIFY_THROWS_EXCEPTION(DataError, WriteBatch{k});
        k.first();
        QVERIFY_THROWS_EXCEPTION(DataError, m_dm->deleteKlientWithLog());
        QCOMPARE(k.recordCount(), 1);
        batch.commit();
        m_dm->deleteKlientWithLog();
        QCOMPARE(committedRows(m_install->databaseFolder()), 0);
    }

    void closedCursor_refusesABatch()
    {
        Cursor& k = *m_dm->Klient();
        k.close();
        QVERIFY_THROWS_EXCEPTION(DataError, WriteBatch{k});
    }

private:
    std::unique_ptr<TestInstall> m_install;
    std::unique_ptr<TDM> m_dm;
};

QTEST_MAIN(TestWriteBatch)
#include "tst_writebatch.moc"
