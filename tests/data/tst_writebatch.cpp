/*
 * Exercises WriteBatch over the Klient cursor and the batch calls of SqliteTableStore. Rows posted
 * inside a batch are visible to the cursor at once, but another connection sees them only after
 * commit; after that, each post commits on its own again. committedRows reads the file through a
 * separate QSQLITE connection, so it counts only committed rows. Further tests cover rows kept
 * when an exception leaves the batch's scope, refused nested batches, a refused
 * deleteKlientWithLog inside a batch and a refused batch on a closed cursor. They also cover how
 * keys follow the writes made inside a batch, and the page cache that ordered and reversed updates
 * hold, read through sqlite3_db_status.
 */
#include "data/cursor.h"
#include "data/dataerror.h"
#include "data/sqlitetablestore.h"
#include "data/tdm.h"
#include "data/writebatch.h"
#include "tests/support/openaddressbook.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QtTest>

#include <sqlite3.h>

#include <algorithm>

namespace {

// Kod is never set here, so the new row's key is assigned by the cursor or its store.
void addKlient(Cursor& k, const QString& name)
{
    k.insert();
    k.setValue(QStringLiteral("Name"), name);
    k.post();
}

// What another program reading the file sees: only committed rows.
int committedRows(const QString& databaseFolder)
{
    // -1 marks a failed open or query, which is distinct from a real count of zero.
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
    // Removed after the inner scope has released db and q, for the same reason as in the other
    // test helpers.
    QSqlDatabase::removeDatabase(QStringLiteral("peer"));
    return count;
}

} // namespace

class TestWriteBatch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each test function gets a new book, so the tests below start from an empty Klient table with
    // keys counting from 1.
    void init()
    {
        m_book = std::make_unique<OpenAddressBook>();
        // On failure, the install's error text is printed.
        QVERIFY2(m_book->open(), qPrintable(m_book->install.error()));
        m_dm = &m_book->dm;
    }
    // Releases the book after every test, so the next init builds a new one.
    void cleanup() { m_book.reset(); }

    void rowsOfABatch_areSeenAtOnceAndCommittedTogether()
    {
        Cursor& k = *m_dm->Klient();
        WriteBatch batch(k);
        addKlient(k, QStringLiteral("Б"));
        addKlient(k, QStringLiteral("А"));
        // Keys come from the rows written inside the batch.
        QVERIFY(k.locate(QStringLiteral("Name"), QStringLiteral("А")));
        // "Б" was posted first and got Kod 1, so "А", found by name, has Kod 2.
        QCOMPARE(k.value(QStringLiteral("Kod")).toInt(), 2);
        // While the batch is open, the peer connection still counts no rows.
        QCOMPARE(committedRows(m_book->install.databaseFolder()), 0);
        addKlient(k, QStringLiteral("В"));
        QCOMPARE(committedRows(m_book->install.databaseFolder()), 0);
        batch.commit();
        // The commit makes all three rows visible to the peer at once.
        QCOMPARE(committedRows(m_book->install.databaseFolder()), 3);
        // After the batch every post commits by itself again.
        addKlient(k, QStringLiteral("Г"));
        // A count of 4 shows that a post outside the batch commits immediately.
        QCOMPARE(committedRows(m_book->install.databaseFolder()), 4);
    }

    void errorStoppingTheWalk_keepsRowsWrittenBeforeIt()
    {
        Cursor& k = *m_dm->Klient();
        try {
            WriteBatch batch(k);
            addKlient(k, QStringLiteral("А"));
            addKlient(k, QStringLiteral("Б"));
            // The throw leaves the scope without commit, so the batch is destroyed during
            // unwinding.
            throw DataError(QStringLiteral("сбой посреди обхода"));
        } catch (const DataError&) {
        }
        // Two committed rows show that leaving the batch this way keeps what was written.
        QCOMPARE(committedRows(m_book->install.databaseFolder()), 2);
        // Rereads the table so that the cursor's count reflects the file.
        k.refresh();
        QCOMPARE(k.recordCount(), 2);
    }

    void batchesDoNotNest_andDeleteWithLogWaitsForTheEnd()
    {
        Cursor& k = *m_dm->Klient();
        addKlient(k, QStringLiteral("А"));
        WriteBatch batch(k);
        // A second batch on the same cursor while one is open throws a DataError.
        QVERIFY_THROWS_EXCEPTION(DataError, WriteBatch{k});
        k.first();
        // deleteKlientWithLog is refused while the batch is open, and the row stays, as the next
        // line checks.
        QVERIFY_THROWS_EXCEPTION(DataError, m_dm->deleteKlientWithLog());
        QCOMPARE(k.recordCount(), 1);
        batch.commit();
        // After the commit the same call runs, and the peer sees an empty table.
        m_dm->deleteKlientWithLog();
        QCOMPARE(committedRows(m_book->install.databaseFolder()), 0);
    }

    // Keys inside a batch follow the batch's own writes: a larger key stored directly, the
    // key changed, the top row deleted, a row numbered by the table itself.
    void keysInsideABatch_followTheRowsWritten()
    {
        Cursor& k = *m_dm->Klient();
        addKlient(k, QStringLiteral("А"));
        addKlient(k, QStringLiteral("Б"));
        WriteBatch batch(k);
        addKlient(k, QStringLiteral("В"));
        // Two rows were committed before the batch, so the third one gets 3.
        QCOMPARE(k.value(QStringLiteral("Kod")).toInt(), 3);

        TableStore& store = *k.store();
        const QStringList kod{QStringLiteral("Kod")};
        store.insert({QStringLiteral("Kod"), QStringLiteral("Name")},
                     {QVariant(qint64(40)), QStringLiteral("Вручную")});
        // The lowercase column name finds the same column and gives 40.
        QCOMPARE(store.maxOf(QStringLiteral("kod")), 40);
        store.update(40, kod, {QVariant(qint64(100))}); // the key is the row's own number
        QCOMPARE(store.maxOf(QStringLiteral("Kod")), 100);
        // Lowering the key from 100 to 7 also lowers the maximum, so it follows the current rows
        // rather than the highest value ever written.
        store.update(100, kod, {QVariant(qint64(7))});
        QCOMPARE(store.maxOf(QStringLiteral("Kod")), 7);
        store.remove(7);
        // With 7 gone, keys 1 to 3 remain, so the maximum is 3.
        QCOMPARE(store.maxOf(QStringLiteral("Kod")), 3);
        store.insert({QStringLiteral("Name")}, {QStringLiteral("Без ключа")}); // numbered 4
        QCOMPARE(store.maxOf(QStringLiteral("Kod")), 4);

        // Rereads the table so the cursor sees the rows written straight through the store; its
        // next post then gets 5.
        k.refresh();
        addKlient(k, QStringLiteral("Г"));
        QCOMPARE(k.value(QStringLiteral("Kod")).toInt(), 5);
        batch.commit();
        // Keys 1 to 5 all reach the file in the single commit.
        QCOMPARE(committedRows(m_book->install.databaseFolder()), 5);
    }

    void closedCursor_refusesABatch()
    {
        Cursor& k = *m_dm->Klient();
        k.close();
        QVERIFY_THROWS_EXCEPTION(DataError, WriteBatch{k});
    }

    // A batch updating rows in the order the file keeps them holds a few pages until the
    // commit, not every page it wrote; one going any other way keeps them all, and both
    // store every row.
    void updatesInFileOrder_holdFewPages_data()
    {
        QTest::addColumn<bool>("inFileOrder");
        QTest::addColumn<bool>("thenAdded"); // rows added after the updates, in the batch
        QTest::newRow("in the file's order") << true << false;
        QTest::newRow("backwards") << false << false;
        QTest::newRow("in the file's order, then rows added") << true << true;
    }
    void updatesInFileOrder_holdFewPages()
    {
        QFETCH(bool, inFileOrder);
        QFETCH(bool, thenAdded);
        // A separate store on the same file gives direct access to its connection and its
        // beginBatch and commitBatch.
        SqliteTableStore store(m_book->install.databaseFolder(), QStringLiteral("Klient.DB"),
                               QStringLiteral("Klient"));
        store.open();
        const QStringList columns = {QStringLiteral("Name"), QStringLiteral("Prm")};
        // About 3 MiB of rows, more than the cache a single write gets.
        constexpr int kRows = 1000;
        QList<qint64> ids;
        store.beginBatch();
        for (int i = 0; i < kRows; ++i)
            ids << store.insert(columns, {QString::number(i), QString(3000, u'a')});
        store.commitBatch();
        // Reversed, the updates run from the last inserted row to the first.
        if (!inFileOrder)
            std::reverse(ids.begin(), ids.end());
        // The QSQLITE driver's handle is a QVariant holding a sqlite3 pointer; data() points at
        // it, so the cast and dereference give the raw connection.
        sqlite3* handle = *static_cast<sqlite3* const*>(store.database().driver()->handle().data());
        int used = 0, highest = 0;
        store.beginBatch();
        for (const qint64 id : ids) {
            store.update(id, {QStringLiteral("Prm")}, {QString(3000, u'b')});
            int now = 0;
            // CACHE_USED reports the bytes of page cache this connection holds; the largest value
            // seen after any update is kept in used, and the reset flag 0 leaves the counter as it
            // is.
            sqlite3_db_status(handle, SQLITE_DBSTATUS_CACHE_USED, &now, &highest, 0);
            used = std::max(used, now);
        }
        constexpr int kMiB = 1024 * 1024;
        if (inFileOrder)
            QVERIFY2(used < 3 * kMiB, qPrintable(QString::number(used)));
        else
            QVERIFY2(used > 5 * kMiB, qPrintable(QString::number(used)));
        // used restarts at 0, so the check below covers the inserts alone.
        if (thenAdded) {
            // Added rows go into every index: they get the large cache back.
            used = 0;
            for (int i = 0; i < kRows; ++i) {
                store.insert(columns, {QString::number(i), QString(3000, u'c')});
                int now = 0;
                sqlite3_db_status(handle, SQLITE_DBSTATUS_CACHE_USED, &now, &highest, 0);
                used = std::max(used, now);
            }
            QVERIFY2(used > 3 * kMiB, qPrintable(QString::number(used)));
        }
        // After the commit, kRows rows starting with 'b' prove every update was stored, whatever
        // the order.
        store.commitBatch();
        QSqlQuery count(store.database());
        QVERIFY(count.exec(QStringLiteral("SELECT COUNT(*) FROM Klient WHERE Prm LIKE 'b%'")));
        QVERIFY(count.next());
        QCOMPARE(count.value(0).toInt(), kRows);
    }

private:
    std::unique_ptr<OpenAddressBook> m_book;
    // Points into m_book, so it is valid only between init and cleanup.
    TDM* m_dm = nullptr;
};

QTEST_MAIN(TestWriteBatch)
#include "tst_writebatch.moc"
