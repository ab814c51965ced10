/*
 * Tests the print-mark operations on a fresh local install: mark all through the header title,
 * clear all, and toggling one envelope. Each test fills the recipients table through one data
 * module, then checks the stored marks by opening another module through storedMarks. One test
 * wraps the table store in FailingStore so a store throws partway through. Another runs
 * MARKWALK_CHILD and kills it inside or after the walk, to check that the stored marks are all or
 * none. The third checks which rows a filtered walk marks and where the cursor ends.
 */
#include "data/cursor.h"
#include "data/dataerror.h"
#include "data/datasource.h"
#include "data/recordrules.h"
#include "data/schema.h"
#include "data/sqlitetablestore.h"
#include "data/tdm.h"
#include "recipients/headertitles.h"
#include "recipients/printmarks.h"
#include "tests/support/failingstore.h"
#include "tests/support/killedchild.h"
#include "tests/support/testinstall.h"
#include "tests/support/testrecipients.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// Reads the marks as stored, through a new data module on the folder rather than the cursor under
// test. Each row gives MetPrint, or with withZakaz MetPrint and MetZakaz joined by a space, such
// as "True False", in the order the new cursor walks.
QStringList storedMarks(const QString& baseFolder, bool withZakaz)
{
    TDM dm;
    dm.DataModuleCreate(baseFolder);
    QStringList marks;
    Cursor* k = dm.Klient();
    for (k->first(); !k->eof(); k->next())
        marks << (withZakaz ? k->text(QStringLiteral("MetPrint")) + u' ' +
                                  k->text(QStringLiteral("MetZakaz"))
                            : k->text(QStringLiteral("MetPrint")));
    return marks;
}

} // namespace

class TestPrintMarks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // A new install for each test function and each data row, so rows from one test never add
        // to another's.
        m_install = std::make_unique<TestInstall>();
        QVERIFY2(m_install->isValid(), qPrintable(m_install->error()));
    }
    void cleanup() { m_install.reset(); }

    // A store that fails inside an operation leaves the file as it was, and the cursor
    // shows again what the file holds: no row on screen keeps a mark the file lacks.
    void failingStore_fileUnchanged_screenShowsFile_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<int>("allowed"); // stores that succeed before the failure
        QTest::newRow("mark all fails at the second changed row") << "markAll" << 1;
        QTest::newRow("mark all fails at once") << "markAll" << 0;
        QTest::newRow("clear all fails at the second changed row") << "clearAll" << 1;
        QTest::newRow("one toggle fails") << "toggle" << 0;
    }
    void failingStore_fileUnchanged_screenShowsFile()
    {
        QFETCH(QString, operation);
        QFETCH(int, allowed);
        // Marks as "MetPrint MetZakaz" per row.
        const QStringList before = {"False False", "True False", "False True", "False False"};
        {
            TDM dm;
            dm.DataModuleCreate(m_install->baseFolder());
            const char* names[] = {"А", "Б", "В", "Г"};
            for (int i = 0; i < 4; ++i)
                addTestRecipient(*dm.Klient(), QString::fromUtf8(names[i]),
                                 {{"MetPrint", before.at(i).section(u' ', 0, 0)},
                                  {"MetZakaz", before.at(i).section(u' ', 1, 1)}});
        }
        // A cursor built straight from the schema, so its store can be wrapped. FailingStore lets
        // allowed stores through and then fails, which the test expects to surface as DataError.
        Cursor klient(Schema::klient());
        klient.setStore(std::make_shared<FailingStore>(
            std::make_shared<SqliteTableStore>(
                m_install->databaseFolder(), QStringLiteral("Klient.DB"), QStringLiteral("Klient")),
            allowed));
        // Calc fields are set so MetPrintCheck is computed; it is checked below.
        klient.setCalcFields(&RecordRules::KlientCalcFields);
        klient.open();
        // The expected lists assume this index walks the rows in the order of before.
        klient.setIndexName(QStringLiteral("Name1"));
        DataSource source(&klient);
        // Counts every dataChange that controls bound through source would receive.
        QSignalSpy changes(&source, &DataSource::dataChange);

        HeaderTitles titles;
        if (operation == u"markAll") {
            QVERIFY_THROWS_EXCEPTION(DataError, PrintMarks::markAllByTitle(titles, klient));
            // Nothing was marked, so the title still offers to mark.
            QCOMPARE(titles.title(HeaderTitles::NamePrint), QStringLiteral("[  ] Печать"));
            // Bound controls heard nothing per row; only the resumption told them.
            QVERIFY(changes.count() <= 4);
        } else if (operation == u"clearAll") {
            QVERIFY_THROWS_EXCEPTION(DataError, PrintMarks::clearAllMarks(titles, klient));
        } else {
            QVERIFY(klient.locate(QStringLiteral("Name"), QStringLiteral("А")));
            QVERIFY_THROWS_EXCEPTION(
                DataError, PrintMarks::toggleEnvelope(klient, PrintMarks::EnvelopeKind::Simple));
        }
        // After the failure, controls must be enabled again and the cursor back in Browse, not
        // left editing.
        QVERIFY(!klient.controlsDisabled());
        QCOMPARE(klient.state(), Cursor::State::Browse);
        QStringList shown, checks;
        // Reads by row index rather than by moving the cursor, so reading neither changes the
        // position nor posts anything.
        for (int row = 0; row < klient.recordCount(); ++row) {
            shown << klient.valueAt(row, klient.fieldIndex(QStringLiteral("MetPrint"))).toString() +
                         u' ' +
                         klient.valueAt(row, klient.fieldIndex(QStringLiteral("MetZakaz")))
                             .toString();
            checks << klient.valueAt(row, klient.fieldIndex(QStringLiteral("MetPrintCheck")))
                          .toString();
        }
        QCOMPARE(shown, before);
        // MetPrintCheck follows MetPrint. Only the second row has MetPrint True, so only its check
        // is "[x] Простое".
        QCOMPARE(checks,
                 (QStringList{"[  ] Простое", "[x] Простое", "[  ] Простое", "[  ] Простое"}));
        klient.close();
        // Even where allowed is 1 and one store succeeded, the file must end exactly as before.
        QCOMPARE(storedMarks(m_install->baseFolder(), true), before);
    }

    // A program killed inside the walk leaves no row of it stored; one killed right after
    // the walk has every row stored.
    void killedDuringOrAfterWalk_allOrNone_data()
    {
        QTest::addColumn<int>("stopAfter");
        QTest::addColumn<QString>("expected");
        // The child says "midway" after its 25th of 50 stores and waits there. All 50 stored marks
        // must still be False.
        QTest::newRow("killed in the middle") << 25 << "False";
        // A count of 0 never equals ++stored, so the child finishes the walk and says "done"; all
        // 50 must then be True.
        QTest::newRow("killed after the walk") << 0 << "True";
    }
    void killedDuringOrAfterWalk_allOrNone()
    {
        QFETCH(int, stopAfter);
        QFETCH(QString, expected);
        {
            TDM dm;
            dm.DataModuleCreate(m_install->baseFolder());
            // Scoped so the module that wrote the 50 rows closes before the child opens the
            // folder.
            for (int i = 0; i < 50; ++i)
                addTestRecipient(*dm.Klient(), QStringLiteral("Получатель %1").arg(i));
        }
        // Runs the child with the folder and the count, and returns the word it printed before it
        // was killed.
        QCOMPARE(wordBeforeKill(QStringLiteral(MARKWALK_CHILD),
                                {m_install->baseFolder(), QString::number(stopAfter)}),
                 QByteArray(stopAfter ? "midway" : "done"));
        const QStringList marks = storedMarks(m_install->baseFolder(), false);
        QCOMPARE(marks.size(), 50);
        // Every stored MetPrint must equal expected: 50 of 50.
        QCOMPARE(marks.count(expected), 50);
    }

    // Marking the rows in view marks them and no others, clearing clears every row, and
    // either walk ends on the last row: whether the rows are taken in the file's order or,
    // with a row added to the view since it was filtered, in the view's.
    void markAndClearAll_coverTheRowsAndEndOnTheLast_data()
    {
        QTest::addColumn<bool>("addedInView");
        QTest::newRow("rows as filtered") << false;
        QTest::newRow("a row added to the filtered view") << true;
    }
    void markAndClearAll_coverTheRowsAndEndOnTheLast()
    {
        QFETCH(bool, addedInView);
        TDM dm;
        dm.DataModuleCreate(m_install->baseFolder());
        Cursor& k = *dm.Klient();
        // Stored against the name order the list shows.
        QStringList before;
        // Names are numbered 89 - i with two digits, so i = 0 gives 89 and i = 89 gives 00.
        // Prepending keeps before in ascending name order. Every third row, i = 0, 3, ..., 87,
        // gets MetZakaz True: 30 rows.
        for (int i = 0; i < 90; ++i) {
            const QString zakaz = i % 3 == 0 ? QStringLiteral("True") : QStringLiteral("False");
            addTestRecipient(k,
                             QStringLiteral("Получатель %1").arg(89 - i, 2, 10, QLatin1Char('0')),
                             {{"MetZakaz", zakaz}});
            before.prepend(QStringLiteral("False ") + zakaz);
        }
        // The filter leaves the 60 rows with MetZakaz False.
        k.setFilter(QStringLiteral("MetZakaz='False'"));
        k.setFiltered(true);
        if (addedInView) {
            // Number 99 sorts after the others, so its expected marks go last.
            addTestRecipient(k, QStringLiteral("Получатель 99"));
            before.append(QStringLiteral("False False"));
        }
        const int rows = int(before.size());
        HeaderTitles titles;
        PrintMarks::markAllByTitle(titles, k);
        // The walk ends on the last row of the view, with eof set. The view holds 60 rows, or 61
        // with the added one.
        QCOMPARE(k.recNo(), k.recordCount() - 1);
        QCOMPARE(k.recordCount(), rows - 30);
        QVERIFY(k.eof());
        QStringList marked = before;
        // Only rows in view change, from "False False" to "True False". The 30 rows with MetZakaz
        // True keep "False True".
        marked.replaceInStrings(QStringLiteral("False False"), QStringLiteral("True False"));
        QCOMPARE(storedMarks(m_install->baseFolder(), true), marked);
        PrintMarks::clearAllMarks(titles, k);
        // recNo of rows - 1, that is 89 or 90, is the last of all rows, not of the filtered view.
        QCOMPARE(k.recNo(), rows - 1);
        QVERIFY(k.eof());
        // Every row ends "False False", including the 30 whose MetZakaz was True.
        QCOMPARE(storedMarks(m_install->baseFolder(), true), QStringList(rows, "False False"));
    }

private:
    // Created in init and reset in cleanup for each test.
    std::unique_ptr<TestInstall> m_install;
};

QTEST_MAIN(TestPrintMarks)
#include "tst_printmarks.moc"
