/*
 * Tests the post office's 14-digit identifiers: checking and building them with `Shpi`, and
 * keeping ranges and issuing from them with `ShpiStore`. Each test that touches storage makes its
 * own `TestInstall`, so every store starts from a fresh database folder. The file tests also check
 * what sits under `ShpiStore::fileName()` in that folder, either raw bytes or tables built with
 * `OlderFiles`, and compare bytes before and after. The last test starts the program named by
 * `ISSUE_CHILD`, kills it part-way and checks the file it leaves behind.
 */
#include "data/dataerror.h"
#include "tests/support/olderfiles.h"
#include "tests/support/testinstall.h"
#include "tracking/shpi.h"
#include "tracking/shpistore.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>

namespace {

// The one date passed to every `addRange` and `issue` call below.
const QDate kDay(2026, 12, 15);

// Returns a fixed marker instead of an empty array when the file cannot be opened.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("[unreadable]");
}

// The identifier file as versions before the application id made it, with one range.
const QStringList kOlderFile =
    OlderFiles::shpiFile() +
    QStringList{QStringLiteral("INSERT INTO ShpiRange (First, Count, Used, Added) "
                               "VALUES ('10100101000019', 20, 0, '2026-12-01')")};

// Reads through the store's own named connection, asked for without opening it, so the count sees
// the same database the store writes; -1 when the query yields no row.
int rowCount(ShpiStore& store, const QString& table)
{
    QSqlQuery query(QSqlDatabase::database(store.connectionName(), false));
    query.exec(QStringLiteral("SELECT COUNT(*) FROM ") + table);
    return query.next() ? query.value(0).toInt() : -1;
}

} // namespace

class TestShpi : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void validate_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("validity");
        using V = Shpi::Validity;
        // Check digits worked out by hand: odd positions x3 plus even positions.
        // clang-format off
        QTest::newRow("valid 1010010100001") << "10100101000019" << int(V::Valid);
        // Worked check for these rows: for 1010010100001 the odd positions sum to 3, times 3 gives
        // 9, plus 2 from the even positions gives 11, and the check digit 9 brings it to 20. The
        // other valid rows likewise reach 20, 0 and 100.
        QTest::newRow("valid Moscow 101000") << "10100012000016" << int(V::Valid);
        QTest::newRow("valid check 0") << "00000000000000" << int(V::Valid);
        QTest::newRow("valid 630099") << "63009912123455" << int(V::Valid);
        QTest::newRow("wrong check digit") << "10100101000018" << int(V::WrongCheckDigit);
        // Swapping the last two item digits moves a 1 from weight 3 to weight 1, so the total
        // drops by 2 and the check digit 9 no longer matches.
        QTest::newRow("swapped neighbours") << "10100101000109" << int(V::WrongCheckDigit);
        QTest::newRow("13 digits") << "1010010100001" << int(V::WrongLength);
        QTest::newRow("15 digits") << "101001010000190" << int(V::WrongLength);
        QTest::newRow("empty") << "" << int(V::WrongLength);
        QTest::newRow("letters") << "RA123456789RU0" << int(V::NotDigits);
        QTest::newRow("space inside") << "1010010 000019" << int(V::NotDigits);
        // These characters are digits in Unicode, but only ASCII 0 to 9 are expected to pass.
        QTest::newRow("arabic-indic digits") << QString::fromUtf8("١٠١٠٠١٠١٠٠٠٠١٩") << int(V::NotDigits);
        // clang-format on
    }
    void validate()
    {
        QFETCH(QString, text);
        QFETCH(int, validity);
        QCOMPARE(int(Shpi::validate(text)), validity);
        // `problem` must give text exactly for the invalid rows and nothing for the valid ones.
        QCOMPARE(Shpi::problem(text).isEmpty(), validity == int(Shpi::Validity::Valid));
    }

    void make_addsCheckDigit_andRefusesItemsPastTheMonth()
    {
        // The item is padded to five digits after the eight-digit prefix, and the check digit
        // follows: 10100101 + 00001 + 9.
        QCOMPARE(Shpi::make(QStringLiteral("10100101"), 1), QStringLiteral("10100101000019"));
        QCOMPARE(Shpi::make(QStringLiteral("63009912"), 12345), QStringLiteral("63009912123455"));
        // Item 100000 needs six digits, so no identifier is made.
        QVERIFY(Shpi::make(QStringLiteral("10100101"), 100000).isEmpty());
        // Groups of 6, 2, 5 and 1 digits.
        QCOMPARE(Shpi::grouped(QStringLiteral("63009912123455")),
                 QStringLiteral("630099 12 12345 5"));
    }

    void addRange_refusesBadInput_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::addColumn<int>("count");
        // clang-format off
        QTest::newRow("bad check digit") << "10100101000018" << "" << 10;
        QTest::newRow("letters") << "1010010100001A" << "" << 10;
        QTest::newRow("zero count") << "10100101000019" << "" << 0;
        // Items 99990 to 100000: the last one no longer fits in five digits.
        QTest::newRow("past item 99999") << Shpi::make("10100101", 99990) << "" << 11;
        // 150 to 249 runs into the existing 100 to 199.
        QTest::newRow("overlaps existing") << Shpi::make("10100101", 150) << "" << 100;
        // 50 to 549 covers the whole existing range.
        QTest::newRow("contains existing") << Shpi::make("10100101", 50) << "" << 500;
        // When a last identifier is given, the count column is not used.
        QTest::newRow("last before first") << Shpi::make("10100101", 500) << Shpi::make("10100101", 400) << 0;
        QTest::newRow("last of another month") << Shpi::make("10100101", 500) << Shpi::make("10100102", 600) << 0;
        // This item's check digit is wrong.
        QTest::newRow("last with bad check") << Shpi::make("10100101", 500) << "10100101006001" << 0;
        // clang-format on
    }
    void addRange_refusesBadInput()
    {
        QFETCH(QString, first);
        QFETCH(QString, last);
        QFETCH(int, count);
        TestInstall install;
        QVERIFY(install.isValid());
        ShpiStore store(install.databaseFolder());
        // Every row starts with this one range, so a refusal can be told apart from an empty
        // store.
        store.addRange(Shpi::make(QStringLiteral("10100101"), 100), 100, kDay); // items 100..199
        bool refused = false;
        try {
            if (last.isEmpty())
                store.addRange(first, count, kDay);
            else
                store.addRange(first, last, kDay);
        } catch (const DataError& e) {
            // A refusal counts only if it explains itself.
            refused = !e.message().isEmpty();
        }
        QVERIFY(refused);
        // A refused add must leave the existing range and its 100 free items as they were.
        QCOMPARE(store.ranges().size(), 1);
        QCOMPARE(store.remaining(), 100);
    }

    void addRange_byFirstAndLast_countsBothEnds_andAdjacentRangesAreAccepted()
    {
        TestInstall install;
        QVERIFY(install.isValid());
        ShpiStore store(install.databaseFolder());
        const ShpiRange a = store.addRange(Shpi::make(QStringLiteral("10100101"), 1),
                                           Shpi::make(QStringLiteral("10100101"), 10), kDay);
        // Both ends count: items 1 through 10 give 10.
        QCOMPARE(a.count, 10);
        QCOMPARE(a.last(), Shpi::make(QStringLiteral("10100101"), 10));
        // Starts right after item 10, so touching ranges are not taken as overlapping.
        store.addRange(Shpi::make(QStringLiteral("10100101"), 11), 5, kDay);
        store.addRange(Shpi::make(QStringLiteral("10100102"), 1), 5, kDay); // another month
        // 10 + 5 + 5 free identifiers across all three ranges.
        QCOMPARE(store.remaining(), 20);
    }

    // Identifiers run across ranges in the order they were added, each valid; a request for
    // more than remain issues nothing at all.
    void issue_walksRanges_thenRefusesWhenExhausted()
    {
        TestInstall install;
        QVERIFY(install.isValid());
        ShpiStore store(install.databaseFolder());
        // The last two items of the month, so the third identifier has to come from the next
        // range.
        store.addRange(Shpi::make(QStringLiteral("10100101"), 99998), 2, kDay);
        store.addRange(Shpi::make(QStringLiteral("63009912"), 1), 2, kDay);
        const QStringList three = store.issue({7, 8, 9}, kDay);
        QCOMPARE(three, (QStringList{Shpi::make(QStringLiteral("10100101"), 99998),
                                     Shpi::make(QStringLiteral("10100101"), 99999),
                                     Shpi::make(QStringLiteral("63009912"), 1)}));
        for (const QString& value : three)
            QCOMPARE(Shpi::validate(value), Shpi::Validity::Valid);
        QCOMPARE(store.remaining(), 1);

        // Two are asked for and one remains, so the call throws.
        QVERIFY_THROWS_EXCEPTION(DataError, store.issue({10, 11}, kDay));
        QCOMPARE(store.remaining(), 1);
        // The refused call stored no partial batch: still only the three rows from before.
        QCOMPARE(rowCount(store, QStringLiteral("Shpi")), 3);
        QCOMPARE(store.issue({10}, kDay), QStringList{Shpi::make(QStringLiteral("63009912"), 2)});
        QCOMPARE(store.remaining(), 0);
        QVERIFY_THROWS_EXCEPTION(DataError, store.issue({12}, kDay));
    }

    void removeUnusedRange_refusesOnceIssued()
    {
        TestInstall install;
        QVERIFY(install.isValid());
        ShpiStore store(install.databaseFolder());
        const ShpiRange used = store.addRange(Shpi::make(QStringLiteral("10100101"), 1), 5, kDay);
        const ShpiRange unused = store.addRange(Shpi::make(QStringLiteral("10100101"), 6), 5, kDay);
        store.issue({1}, kDay);
        // One issued identifier is enough to keep its range from being removed.
        QVERIFY_THROWS_EXCEPTION(DataError, store.removeUnusedRange(used.kod));
        store.removeUnusedRange(unused.kod);
        QCOMPARE(store.ranges().size(), 1);
    }

    // An installation from before identifiers existed gets the file on first use; the
    // program's own table files are left exactly as they were.
    void missingFile_isCreated_withoutTouchingOtherTables()
    {
        TestInstall install;
        QVERIFY(install.isValid());
        const QDir db(install.databaseFolder());
        // Deleting the file stands for an installation made before identifiers existed.
        QVERIFY(QFile::remove(db.filePath(ShpiStore::fileName())));
        // Snapshot of every other table file, byte for byte, to compare after the store has made
        // its own file.
        QHash<QString, QByteArray> before;
        for (const QString& name : db.entryList(QDir::Files)) {
            QFile file(db.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            before.insert(name, file.readAll());
        }
        {
            // Closed at the end of this block, so the files are compared only after the store is
            // gone.
            ShpiStore store(install.databaseFolder());
            store.addRange(Shpi::make(QStringLiteral("10100101"), 1), 5, kDay);
        }
        QVERIFY(QFileInfo::exists(db.filePath(ShpiStore::fileName())));
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            QFile file(db.filePath(it.key()));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), it.value());
        }
        // A new store reads back the range the first one added.
        ShpiStore again(install.databaseFolder());
        QCOMPARE(again.remaining(), 5);
    }

    // What sits under the file's name is recognised before anything is written to it: a
    // damaged file or another program's database is refused with the file named and why, and
    // its bytes stay exactly as they were.
    void unusableFile_isRefused_andLeftUntouched_data()
    {
        QTest::addColumn<QByteArray>("garbage"); // raw bytes, or empty to build a database
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QString>("reason");
        // 8192 bytes with no database header.
        QTest::newRow("not a database") << QByteArray(8192, 'x') << QStringList() << "повреждён";
        QTest::newRow("another program's tables")
            << QByteArray()
            << QStringList{"CREATE TABLE Orders (Id INTEGER, Total REAL)",
                           "INSERT INTO Orders VALUES (1, 2.5)"}
            << "Orders";
        QTest::newRow("ours plus a foreign table")
            << QByteArray() << (kOlderFile + QStringList{"CREATE TABLE Notes (Text TEXT)"})
            << "Notes";
        // A database with the right table names but a foreign application id must still be
        // refused.
        QTest::newRow("another program's application id")
            << QByteArray()
            << QStringList{"PRAGMA application_id = 1234", "CREATE TABLE Shpi (Value TEXT)",
                           "CREATE TABLE ShpiRange (Kod INTEGER)"}
            << "другой программы";
    }
    void unusableFile_isRefused_andLeftUntouched()
    {
        QFETCH(QByteArray, garbage);
        QFETCH(QStringList, statements);
        QFETCH(QString, reason);
        TestInstall install;
        QVERIFY(install.isValid());
        const QString path = QDir(install.databaseFolder()).filePath(ShpiStore::fileName());
        QVERIFY(QFile::remove(path));
        if (!garbage.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(garbage);
        } else {
            QVERIFY(OlderFiles::exec(path, statements));
        }
        // Taken after the file is built, so the check below covers only what the store does.
        const QByteArray before = contentOf(path);

        QString message;
        try {
            // The refusal must come from the constructor, before anything is written.
            ShpiStore store(install.databaseFolder());
        } catch (const DataError& e) {
            message = e.message();
        }
        // The message must name the file in native separators and contain the row's reason text.
        QVERIFY2(message.contains(QDir::toNativeSeparators(path)) && message.contains(reason),
                 qPrintable(message));
        // Making the tables directly must refuse the same file.
        QVERIFY_THROWS_EXCEPTION(DataError, ShpiStore::createTables(install.databaseFolder()));
        // `inspect` must give the constructor's message word for word.
        QCOMPARE(ShpiStore::inspect(path).problem, message);
        QCOMPARE(contentOf(path), before);
    }

    // A file made by an older version (no application id, the older link table) is ours:
    // it opens with its rows; a new file carries the application id.
    void olderFile_isRecognised_newFileIsMarked()
    {
        TestInstall install;
        QVERIFY(install.isValid());
        const QString path = QDir(install.databaseFolder()).filePath(ShpiStore::fileName());
        // The file a fresh install carries is already recognised as the store's own.
        QCOMPARE(ShpiStore::inspect(path).state, ShpiStore::Inspection::State::Ours);
        QVERIFY(QFile::remove(path));
        QVERIFY(OlderFiles::exec(path, kOlderFile));
        const ShpiStore::Inspection older = ShpiStore::inspect(path);
        QCOMPARE(older.state, ShpiStore::Inspection::State::Ours);
        QVERIFY(older.legacyLinks);
        {
            ShpiStore store(install.databaseFolder());
            // The single range of `kOlderFile`: 20 identifiers starting at item 1.
            QCOMPARE(store.remaining(), 20);
            QCOMPARE(store.issue({1}, kDay),
                     QStringList{Shpi::make(QStringLiteral("10100101"), 1)});
        }

        QVERIFY(QFile::remove(path));
        {
            // A zero-length file must be taken over and made into a new database, not refused.
            QFile empty(path); // left empty, as by a program killed while making it
            QVERIFY(empty.open(QIODevice::WriteOnly));
        }
        ShpiStore made(install.databaseFolder());
        QSqlQuery query(QSqlDatabase::database(made.connectionName(), false));
        QVERIFY(query.exec(QStringLiteral("PRAGMA application_id")) && query.next());
        // The new file is marked with the store's application id.
        QCOMPARE(query.value(0).toInt(), ShpiStore::kApplicationId);
        // A newly made file uses the current link table.
        QVERIFY(!ShpiStore::inspect(path).legacyLinks);
    }

    void sigkill_neverIssuesTwice_data()
    {
        QTest::addColumn<int>("batch");
        QTest::newRow("one at a time") << 1;
        QTest::newRow("batches of seven") << 7;
    }
    // A child issues identifiers until it is killed with SIGKILL at an arbitrary moment.
    // Everything it reported is stored, each batch is stored whole or not at all, and what
    // is issued afterwards never repeats an identifier.
    void sigkill_neverIssuesTwice()
    {
        QFETCH(int, batch);
        TestInstall install;
        QVERIFY(install.isValid());
        // Far more than the child issues before it is killed: at most 40 batches of 7, or 280
        // identifiers.
        constexpr int kRange = 2000;
        {
            ShpiStore store(install.databaseFolder());
            store.addRange(Shpi::make(QStringLiteral("10100101"), 1), kRange, kDay);
        }
        QProcess child;
        // Without a third argument the child opens the database folder directly.
        child.start(QStringLiteral(ISSUE_CHILD),
                    {install.databaseFolder(), QString::number(batch)});
        QVERIFY(child.waitForStarted());
        QSet<QString> reported;
        QByteArray pending;
        // Reads whole lines only; a partial line stays in `pending` until its newline arrives.
        while (reported.size() < 40 * batch) {
            QVERIFY(child.waitForReadyRead(20000));
            pending += child.readAllStandardOutput();
            while (pending.contains('\n')) {
                const int end = pending.indexOf('\n');
                for (const QByteArray& value : pending.left(end).split(' '))
                    reported.insert(QString::fromLatin1(value));
                pending.remove(0, end + 1);
            }
        }
        child.kill(); // SIGKILL, most likely in the middle of a batch
        QVERIFY(child.waitForFinished());

        ShpiStore store(install.databaseFolder());
        QSqlQuery query(QSqlDatabase::database(store.connectionName(), false));
        QVERIFY(query.exec(QStringLiteral("SELECT Value FROM Shpi")));
        QSet<QString> stored;
        while (query.next())
            stored.insert(query.value(0).toString());
        // The child prints a batch only after it is committed, so everything it reported must be
        // on disk.
        QVERIFY(stored.contains(reported));
        // A count that is a multiple of the batch size means no batch was stored in part.
        QCOMPARE(stored.size() % batch, 0);
        // The range's used counter must match the stored rows, or later issues would repeat or
        // skip identifiers.
        const int used = kRange - store.remaining();
        QCOMPARE(used, stored.size());

        // Takes all that remain in one call.
        const QStringList rest = store.issue(QList<int>(store.remaining(), 1), kDay);
        QSet<QString> all = stored;
        for (const QString& value : rest) {
            QVERIFY2(!all.contains(value), qPrintable(value));
            all.insert(value);
        }
        // Stored plus newly issued, with no repeats, must cover the whole range.
        QCOMPARE(all.size(), kRange);
    }
};

QTEST_GUILESS_MAIN(TestShpi)
#include "tst_shpi.moc"
