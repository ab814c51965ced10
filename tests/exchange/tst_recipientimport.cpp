/*
 * Tests RecipientImport, which inserts spreadsheet rows into the Klient table of a TDM built over
 * a fresh TestInstall for each case. Some cases call run() on a SheetData built by sheet(). Others
 * pass the import to SpreadsheetReader::read as the walk that stores rows as a reader script sends
 * answer parts, then close it with finish() or abandon(). Stored rows are read back through
 * recipients() as five '|'-joined fields. The first data case's name gives these as name, index,
 * address, group and note. The cases cover duplicates, blank rows, cut text, failed stores and
 * reads, restarts of the walk, a busy table, killed processes and progress counts.
 */
#include "data/cursor.h"
#include "data/dataerror.h"
#include "data/sqlitetablestore.h"
#include "data/tdm.h"
#include "exchange/recipientimport.h"
#include "spreadsheet/isolatedsheetreader.h"
#include "spreadsheet/sheetdata.h"
#include "spreadsheet/spreadsheetreader.h"
#include "tests/exchange/importfixture.h"
#include "tests/support/failingstore.h"
#include "tests/support/killedchild.h"
#include "tests/support/testinstall.h"

#include <QtTest>

using namespace ImportFixture;

namespace {

// A workbook for the reader to be given; the stand-in programs do not look at it.
QString workbook()
{
    // The file name matters to the checks: failed reads must name "recipients.xlsx" in their error
    // text.
    return QStringLiteral(EXCHANGE_FIXTURES "/recipients.xlsx");
}

} // namespace

// Every slot runs on its own install and data module from init(), so no stored recipient carries
// over from one case or data row to the next.
class TestRecipientImport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A failed QVERIFY here fails the case before any test body touches a half-made install or an
    // unopened Klient cursor.
    void init()
    {
        m_install = std::make_unique<TestInstall>();
        QVERIFY2(m_install->isValid(), qPrintable(m_install->error()));
        m_dm = std::make_unique<TDM>();
        m_dm->DataModuleCreate(m_install->baseFolder());
        QVERIFY(m_dm->Klient()->isOpen());
    }
    // Resets in the reverse order of init(), so the data module never outlives the install folder
    // it was created on.
    void cleanup()
    {
        m_dm.reset();
        m_install.reset();
    }

    // The row-by-row rules: duplicates, blank rows, index-only rows, two heading rows only.
    void rowsFollowTheWalk_data()
    {
        // Each entry is one row put in the table before the import, as '|'-joined fields that
        // add() receives split.
        QTest::addColumn<QStringList>("stored");
        // Sheet rows after the two heading rows; an empty list means the sheet holds only the
        // headings.
        QTest::addColumn<QList<QStringList>>("rows");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("added");

        // A complete five-field row, used where a case needs one ordinary recipient.
        const QStringList ivanov = {"Иванов", "101000", "Москва", "Клиенты", "тел."};
        // clang-format off: one case per line reads as a table.
        QTest::newRow("same name and address, other index, group and note: skipped")
            << QStringList{"Иванов|101000|Москва|Клиенты|тел."}
            << QList<QStringList>{{"Иванов", "999999", "Москва", "Прочие", "другое"}}
            << QStringList{"Иванов|101000|Москва|Клиенты|тел."} << 0;
        // The match on name and address is case sensitive, so "ИВАНОВ" does not match the stored
        // "Иванов" and becomes a second recipient.
        QTest::newRow("another letter case: a new recipient")
            << QStringList{"Иванов|101000|Москва||"}
            << QList<QStringList>{{"ИВАНОВ", "101000", "Москва"}}
            << QStringList{"Иванов|101000|Москва||", "ИВАНОВ|101000|Москва||"} << 1;
        // A row equal to one inserted earlier in the same run is skipped like a stored one, so two
        // rows give one insert.
        QTest::newRow("two equal rows in one file: the first only")
            << QStringList{} << QList<QStringList>{ivanov, ivanov}
            << QStringList{"Иванов|101000|Москва|Клиенты|тел."} << 1;
        // 99 'Я' then an emoji of two UTF-16 units: a cut at 100 units would split the pair, and
        // the expected name keeps only the 99 'Я'. The address is cut from 300 to 255, and the
        // second row still matches the first after both cuts.
        const QString cutName = QString(99, u'Я') + QStringLiteral("😀 и сыновья");
        QTest::newRow("two equal rows too long for their fields, a letter pair at the cut")
            << QStringList{}
            << QList<QStringList>{{cutName, "", QString(300, u'д')},
                                  {cutName, "", QString(300, u'д')}}
            << QStringList{QString(99, u'Я') + "||" + QString(255, u'д') + "||"} << 1;
        // An empty row and a row of spaces are both skipped, and rowsRead still counts all three
        // rows.
        QTest::newRow("blank rows between data, empty table")
            << QStringList{} << QList<QStringList>{{}, {" ", "", " "}, ivanov}
            << QStringList{"Иванов|101000|Москва|Клиенты|тел."} << 1;
        QTest::newRow("blank row, non-empty table: not inserted")
            << QStringList{"Петров|190000|СПб||"} << QList<QStringList>{{}}
            << QStringList{"Петров|190000|СПб||"} << 0;
        // Differs from the next case only in whether the table held a recipient before the import.
        QTest::newRow("index only, non-empty table: not inserted")
            << QStringList{"Петров|190000|СПб||"} << QList<QStringList>{{"", "620000", ""}}
            << QStringList{"Петров|190000|СПб||"} << 0;
        QTest::newRow("index only, empty table: inserted and kept")
            << QStringList{} << QList<QStringList>{{"", "620000", "", "Группа"}}
            << QStringList{"|620000||Группа|"} << 1;
        // With no data rows, rowsRead is still 1 (see the std::max below) and nothing is inserted.
        QTest::newRow("only the heading rows: row 3 read, nothing kept")
            << QStringList{} << QList<QStringList>{} << QStringList{} << 0;
        // The group text is stored with its spaces, and no Kateg record is made for it (checked
        // below).
        QTest::newRow("group names stored as they are")
            << QStringList{} << QList<QStringList>{{"Сидоров", "", "Тула", "  Нет такой группы "}}
            << QStringList{"Сидоров||Тула|  Нет такой группы |"} << 1;
        // clang-format on
    }
    void rowsFollowTheWalk()
    {
        QFETCH(QStringList, stored);
        QFETCH(QList<QStringList>, rows);
        QFETCH(QStringList, expected);
        QFETCH(int, added);
        // Rows put in the table first, so the import's duplicate check sees them.
        for (const QString& line : stored)
            add(*m_dm, line.split(u'|'));
        const auto result =
            RecipientImport(*m_dm->Klient()).run(sheet(rows), QStringLiteral("test.xlsx"));
        QCOMPARE(result.added, added);
        // rowsRead counts sheet rows after the headings but is never below 1: three rows give 3,
        // an empty sheet gives 1, since row 3 is read and found empty.
        QCOMPARE(result.rowsRead, std::max<int>(1, int(rows.size())));
        QCOMPARE(recipients(m_install->baseFolder()), expected);
        QCOMPARE(m_dm->Kateg()->recordCount(), 0); // groups are neither searched nor extended
    }

    // A new row gets the next Kod and text "False" in each of the four Met fields.
    void newRecipients_getKeysAndFalseMarks()
    {
        add(*m_dm, {"Старый"});
        RecipientImport(*m_dm->Klient()).run(sheet({{"Новый", "", "Адрес"}}), "f.csv");
        Cursor* k = m_dm->Klient();
        QVERIFY(k->locate(QStringLiteral("Name"), QStringLiteral("Новый")));
        // With one recipient stored before, the new one gets Kod 2.
        QCOMPARE(k->value(QStringLiteral("Kod")).toInt(), 2);
        for (const char* mark : {"MetPrint", "MetZakaz", "MetOpis", "MetUvedomlenie"})
            QCOMPARE(k->text(QLatin1String(mark)), QStringLiteral("False"));
    }

    // The sheet's only row has an index but neither name nor address, and after the import the
    // blank recipient made current beforehand is gone too.
    void cleanUp_deletesTheBlankCurrentRecipient()
    {
        add(*m_dm, {"Петров", "190000", "СПб"});
        add(*m_dm, {"  ", " ", ""}); // blank, stored from outside
        Cursor* k = m_dm->Klient();
        // With no index name set, last() reaches the blank row added second and makes it the
        // current record.
        k->setIndexName(QString());
        k->last();
        QVERIFY(k->text(QStringLiteral("Name")).trimmed().isEmpty());
        // A row with neither name nor address is not inserted, but the blank current
        // recipient goes.
        RecipientImport(*k).run(sheet({{"", "101000", ""}}), "f.xlsx");
        QCOMPARE(recipients(m_install->baseFolder()), QStringList{"Петров|190000|СПб||"});
    }

    // The duplicate check sees only the rows the search filter lets through.
    void searchFilterHidingADuplicate_doesNotStopTheInsert()
    {
        add(*m_dm, {"Иванов", "101000", "Москва"});
        add(*m_dm, {"Петров", "190000", "СПб"});
        m_dm->setSearchTest([](const RowRef& row) { return row.text("Name") == u"Петров"; });
        m_dm->setTag(1);
        m_dm->Klient()->setFiltered(true);
        // The filter leaves only Петров visible.
        QCOMPARE(m_dm->Klient()->recordCount(), 1);
        const auto result =
            RecipientImport(*m_dm->Klient())
                .run(sheet({{"Иванов", "101000", "Москва"}, {"Петров", "190000", "СПб"}}),
                     "f.xlsx");
        // Петров, visible, is skipped as a duplicate; Иванов, hidden, is inserted again. So one
        // row is added and Иванов appears twice.
        QCOMPARE(result.added, 1);
        QCOMPARE(
            recipients(m_install->baseFolder()).count(QStringLiteral("Иванов|101000|Москва||")), 2);
    }

    // A numeric cell with a whole value is zero-padded to six digits: 12345 gives 012345 and 7
    // gives 000007. A fraction and a text cell keep their text as given.
    void indexes_getTheirLeadingZerosBack_data()
    {
        QTest::addColumn<bool>("number");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("number of five digits") << true << 12345.0 << "12345"
                                               << "012345";
        QTest::newRow("number of six digits") << true << 620000.0 << "620000"
                                              << "620000";
        QTest::newRow("small number") << true << 7.0 << "7"
                                      << "000007";
        QTest::newRow("fraction stays") << true << 1234.5 << "1234.5"
                                        << "1234.5";
        QTest::newRow("text stays") << false << 0.0 << "12345"
                                    << "12345";
    }
    void indexes_getTheirLeadingZerosBack()
    {
        QFETCH(bool, number);
        QFETCH(double, value);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        // SheetCell fields in order: the text, whether the cell is a number, and its numeric
        // value.
        QCOMPARE(RecipientImport::indexText(SheetCell{text, number, value}), expected);
    }

    // A 150-letter name is stored as 100 letters. The second run compares the cut text and adds
    // nothing.
    void textLongerThanItsField_isCutAndStillADuplicateNextTime()
    {
        const QString longName = QString(150, u'Я');
        const SheetData data = sheet({{longName, "101000", QString(300, u'д')}});
        RecipientImport(*m_dm->Klient()).run(data, "f.xlsx");
        const auto again = RecipientImport(*m_dm->Klient()).run(data, "f.xlsx");
        QCOMPARE(again.added, 0);
        const QStringList rows = recipients(m_install->baseFolder());
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().section(u'|', 0, 0), QString(100, u'Я'));
    }

    void failingStore_keepsEarlierRowsAndNamesFileAndRow()
    {
        Cursor& k = *m_dm->Klient();
        // The wrapper lets the first two inserts through and fails on the third, as the QFAIL
        // below expects.
        k.setStore(std::make_shared<FailingStore>(
            std::make_shared<SqliteTableStore>(
                m_install->databaseFolder(), QStringLiteral("Klient.DB"), QStringLiteral("Klient")),
            2, FailingStore::Fails::Inserts));
        // Opened after setStore so the cursor works through the failing wrapper.
        k.open();
        try {
            RecipientImport(k).run(sheet({{"А", "", "1"}, {"Б", "", "2"}, {"В", "", "3"}}),
                                   QStringLiteral("/tmp/список.xlsx"));
            QFAIL("the third row must fail");
        } catch (const DataError& e) {
            // The third data row is sheet row 5, since data starts at row 3 after two heading rows
            // (3 + 2 = 5). The message must also carry the file name and the store's error text.
            QVERIFY2(e.message().contains(u"список.xlsx") && e.message().contains(u"строка 5") &&
                         e.message().contains(u"Диск заполнен"),
                     qPrintable(e.message()));
        }
        k.close();
        // Rows А and Б inserted before the failure stay stored.
        QCOMPARE(recipients(m_install->baseFolder()), (QStringList{"А||1||", "Б||2||"}));
    }

    // Rows stored while the reader program still reads are all undone when the read then
    // fails, whichever way: the table and the list are as they were, and the message is the
    // one a failed read gives.
    void failedReadAfterRowsWereStored_leavesTheTableAsItWas_data()
    {
        QTest::addColumn<QByteArray>("ending"); // the stand-in's last command
        QTest::addColumn<QByteArray>("rest");   // bytes it sends last, as the file "rest"
        QTest::addColumn<QString>("reason");
        // Makes the script print the file "rest" that lies next to it.
        const QByteArray sendRest = "cat \"$(dirname \"$0\")/rest\"";
        QTest::newRow("refused")
            << sendRest << SheetStream::encodeRefusal(QStringLiteral("в книге нет листа")).mid(8)
            << QStringLiteral("в книге нет листа");
        QTest::newRow("killed") << QByteArray("kill -KILL $$") << QByteArray()
                                << QStringLiteral("аварийно");
        QTest::newRow("exits with an error")
            << QByteArray("exit 1") << QByteArray() << QStringLiteral("аварийно");
        // A part whose cell lies about its column, then a well-formed last part.
        const QList<QByteArray> parts = answerParts(newRows(20), 4);
        // The altered part follows the two parts the script sends first, so the rows of those two
        // are already stored when it arrives.
        QByteArray bad = parts[2];
        qToLittleEndian(quint32(9), bad.data() + 17);
        QTest::newRow("malformed part")
            << sendRest << bad + parts.last() << QStringLiteral("неверный ответ");
    }
    void failedReadAfterRowsWereStored_leavesTheTableAsItWas()
    {
        QFETCH(QByteArray, ending);
        QFETCH(QByteArray, rest);
        QFETCH(QString, reason);
        // Two recipients with the cursor on the second, so the test can check that abandon()
        // brings the current record back.
        add(*m_dm, {"Иванов", "101000", "Москва"});
        add(*m_dm, {"Петров", "190000", "СПб"});
        Cursor& k = *m_dm->Klient();
        k.first();
        k.next();
        const QString current = k.text(QStringLiteral("Name"));
        const QStringList before = recipients(m_install->baseFolder());
        const QList<QByteArray> parts = answerParts(newRows(20), 4);
        QTemporaryDir dir;
        // The script sends the first two parts, then runs the case's ending command.
        const QString program = readerScript(dir.path(), parts[0] + parts[1], ending);
        QFile restFile(dir.filePath("rest"));
        QVERIFY(restFile.open(QIODevice::WriteOnly));
        restFile.write(rest);
        restFile.close();
        // The reader program is global. It is restored just after the read, before any check can
        // return early and leave the script in place for later cases.
        IsolatedSheetReader::setProgram(program);
        RecipientImport walk(k);
        int inserted = 0;
        walk.setProgress([&](int n) { inserted = n; });
        SheetData sheet;
        QString error;
        // The walk inserts rows while parts arrive, so rows are stored before the read fails.
        const bool read = SpreadsheetReader::read(workbook(), &sheet, &error, {}, {}, &walk);
        IsolatedSheetReader::setProgram(QStringLiteral(SHEET_READER));
        QVERIFY(!read);
        QCOMPARE(inserted, 6); // rows 3 to 8 were in before the end
        // Only abandon() undoes the stored rows. The table, the count, the current record and the
        // cursor's controls must all be back as before.
        walk.abandon();
        QVERIFY2(error.contains(u"recipients.xlsx") && error.contains(reason), qPrintable(error));
        QCOMPARE(recipients(m_install->baseFolder()), before);
        QCOMPARE(k.recordCount(), 2);
        QCOMPARE(k.text(QStringLiteral("Name")), current);
        QVERIFY(!k.controlsDisabled());
    }

    // Rows that arrive in parts, and a row the reader stores again after it went out, end up
    // as the whole sheet would: the walk begun on the parts starts again on the whole.
    void rowsInParts_importAsTheWholeSheet_data()
    {
        // Rows per answer part; 1000 puts all 20 data rows in one part.
        QTest::addColumn<int>("partRows");
        QTest::addColumn<bool>("changeLater");
        QTest::newRow("one part") << 1000 << false;
        QTest::newRow("parts of three rows") << 3 << false;
        // Sheet row 4, column 1 is rows[1][0], the second data row's first field, rewritten in a
        // later part.
        QTest::newRow("a row stored again after it went out") << 3 << true;
    }
    void rowsInParts_importAsTheWholeSheet()
    {
        QFETCH(int, partRows);
        QFETCH(bool, changeLater);
        add(*m_dm, {"Иванов", "101000", "Москва"});
        QList<QStringList> rows = newRows(20);
        // Matches the stored recipient, so 19 of the 20 rows are added.
        rows[4] = {"Иванов", "101000", "Москва"}; // a duplicate in the middle
        const auto change = [&](SheetData& data) {
            if (changeLater)
                data.setCell(4, 1, {QStringLiteral("Позже"), false, 0}, 1000);
        };
        QTemporaryDir dir;
        const QString program =
            readerScript(dir.path(), answerParts(rows, partRows, change).join());
        IsolatedSheetReader::setProgram(program);
        RecipientImport walk(*m_dm->Klient());
        int inserts = 0;
        walk.setProgress([&](int) { ++inserts; });
        SheetData sheet;
        QString error;
        const bool read = SpreadsheetReader::read(workbook(), &sheet, &error, {}, {}, &walk);
        IsolatedSheetReader::setProgram(QStringLiteral(SHEET_READER));
        QVERIFY2(read, qPrintable(error));
        // finish() gets the whole sheet. If a sent row changed, the walk made on the parts is
        // redone on the whole sheet.
        const auto result = walk.finish(sheet, workbook());
        QCOMPARE(result.rowsRead, 20);
        QCOMPARE(result.added, 19);
        if (changeLater) {
            rows[1][0] = QStringLiteral("Позже");
            // The 19 rows inserted from the parts were undone and inserted again, so the progress
            // callback ran more than 19 times.
            QVERIFY(inserts > 19); // the walk on the parts was undone and made again
        }
        // The stored Иванов first, then each other sheet row in order, with empty group and note.
        QStringList expected{"Иванов|101000|Москва||"};
        for (const QStringList& row : rows) {
            if (row[0] != u"Иванов")
                expected << row.join(u'|') + QStringLiteral("||");
        }
        QCOMPARE(recipients(m_install->baseFolder()), expected);
    }

    // A batch that cannot begin while the file is read (another program is writing to the
    // table) does not stop the read: the rows are stored once the sheet is whole.
    void tableBusyWhileReading_rowsAreStoredAtTheEnd()
    {
        // A second store on the same table holds a batch open, so the walk cannot begin its own
        // batch during the read.
        SqliteTableStore other(m_install->databaseFolder(), QStringLiteral("Klient.DB"),
                               QStringLiteral("Klient"));
        other.open();
        other.beginBatch();
        QTemporaryDir dir;
        IsolatedSheetReader::setProgram(
            readerScript(dir.path(), answerParts(newRows(20), 4).join()));
        RecipientImport walk(*m_dm->Klient());
        SheetData sheet;
        QString error;
        const bool read = SpreadsheetReader::read(workbook(), &sheet, &error, {}, {}, &walk);
        IsolatedSheetReader::setProgram(QStringLiteral(SHEET_READER));
        QVERIFY2(read, qPrintable(error));
        // Ending the other batch frees the table, and finish() then stores all 20 rows.
        other.rollbackBatch();
        QCOMPARE(walk.finish(sheet, workbook()).added, 20);
        QCOMPARE(recipients(m_install->baseFolder()).size(), 20);
    }

    // A program killed inside the import leaves none of its rows; one killed right after it
    // has them all. The list held one recipient before. Streamed: the rows come from the
    // reader program in parts and are stored as they come.
    void killedDuringOrAfterImport_allOrNone_data()
    {
        QTest::addColumn<int>("stopAfter");
        QTest::addColumn<int>("expected");
        QTest::addColumn<bool>("streamed");
        // expected is the recipient count after the child ends: 1 is only Иванов, stored before;
        // 41 is Иванов plus 40 new rows.
        QTest::newRow("killed in the middle") << 25 << 1 << false;
        QTest::newRow("killed after the import") << 0 << 41 << false;
        QTest::newRow("streamed, killed with rows still to come") << 15 << 1 << true;
        QTest::newRow("streamed, killed after the import") << 0 << 41 << true;
    }
    void killedDuringOrAfterImport_allOrNone()
    {
        QFETCH(int, stopAfter);
        QFETCH(int, expected);
        QFETCH(bool, streamed);
        add(*m_dm, {"Иванов", "", "Москва"});
        // Dropped before the child runs, so this process no longer holds the table during the
        // import.
        m_dm.reset();
        QStringList arguments{m_install->baseFolder(), QString::number(stopAfter)};
        QTemporaryDir dir;
        if (streamed)
            arguments << readerScript(dir.path(), answerParts(newRows(40), 10).join())
                      << workbook();
        // The child's last word tells whether it was stopped midway or after the import.
        QCOMPARE(wordBeforeKill(QStringLiteral(IMPORTWALK_CHILD), arguments),
                 QByteArray(stopAfter ? "midway" : "done"));
        QCOMPARE(recipients(m_install->baseFolder()).size(), expected);
    }

    // The callback gets the running count of inserts; the duplicate Иванов row adds nothing, so
    // only 1 and 2 are seen.
    void progress_countsInserts()
    {
        add(*m_dm, {"Иванов", "", "Москва"});
        QList<int> seen;
        RecipientImport import(*m_dm->Klient());
        import.setProgress([&](int inserted) { seen << inserted;
    });
    import.run(sheet({{"А", "", "1"},
                      {"Иванов", "", "Москва"},
                      { "Б",
                        "",
                        "2" }}),
               QStringLiteral("f"));
    QCOMPARE(seen, (QList<int>{1, 2}));
}

private : std::unique_ptr<TestInstall>
              m_install;
std::unique_ptr<TDM> m_dm;
}
;

// Builds the application object and runs each private slot, with init() and cleanup() around every
// test function and data row.
QTEST_MAIN(TestRecipientImport)
#include "tst_recipientimport.moc"
