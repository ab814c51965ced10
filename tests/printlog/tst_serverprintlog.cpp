/*
 * Checks the print log kept on a server database. initTestCase starts a server office, opens the
 * data module on it, and logs three print runs over two days; every test then reads that shared
 * log. The query test reads all entries, one day's entries and that day's registered items. The
 * window test reprints a day's register to PDF and looks for words in it. The last test deletes a
 * recipient with his log. QtTest runs the slots in declaration order, so changes made by earlier
 * tests are seen by later ones, and the deletion runs last.
 */
#include "data/cursor.h"
#include "data/database.h"
#include "data/tdm.h"
#include "envelopes/printlog.h"
#include "postforms/tformreestr.h"
#include "printing/applicationprinter.h"
#include "printlog/printlogfilter.h"
#include "printlog/printlogmodel.h"
#include "printlog/printlogquery.h"
#include "printlog/tformzhurnal.h"
#include "tests/support/pdfwords.h"
#include "tests/support/privatepgserver.h"
#include "tests/support/scriptedprompter.h"
#include "tests/support/serverinstall.h"
#include "tests/support/testinstall.h"
#include "tests/support/testrecipients.h"
#include "tracking/shpi.h"

#include <QTableView>
#include <QTest>

namespace {

// The two log days, one after the other. The reads use them as inclusive bounds, so the Monday run
// falls inside read(kMon, kTue) but outside read(kTue, kTue).
const QDate kMon(2026, 12, 14), kTue(2026, 12, 15);

// Builds the identifier of item number item with a fixed first argument. The tests can then
// compute the expected identifier of the first and second registered letters instead of reading it
// back.
QString shpiNo(int item)
{
    return Shpi::make(QStringLiteral("10100101"), item);
}

} // namespace

// The print log kept on a server: written by a print run, read by the log window and its
// register for a day.
class TestServerPrintLog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        m_office = std::make_unique<ServerInstall::Office>();
        // Stops the whole test case if the server office could not start, and shows the error it
        // gave.
        QVERIFY2(m_office->ready, qPrintable(m_office->error));
        // The queries, the log window and the deletion check are all given this server handle, the
        // same one the data module opens on.
        m_database = m_office->database;
        m_dm.DataModuleCreate(m_database);
        // The recipients and day-log cursors must be open on the server before any run can be
        // logged.
        QVERIFY(m_dm.Klient()->isOpen() && m_dm.PrintDaY()->isOpen());
        // The single own-data row holds the sender name that each log entry copies; the query test
        // checks it as sender.
        Cursor& myData = *m_dm.MyData();
        myData.insert();
        myData.setValue(QStringLiteral("Name"), QStringLiteral("ООО Ромашка"));
        myData.post();
        // All three recipients share one address. The query test later changes one of them to show
        // that the log keeps the address as it was sent.
        const QVariantMap address{{"Adres", QStringLiteral("Тула")},
                                  {"IndexPost", QStringLiteral("300000")}};
        addTestRecipient(*m_dm.Klient(), QStringLiteral("Егоров"), address);
        addTestRecipient(*m_dm.Klient(), QStringLiteral("Жуков"), address);
        addTestRecipient(*m_dm.Klient(), QStringLiteral("Абрамов"), address);
        // Monday a simple letter to Егоров; Tuesday registered ones to Егоров and Жуков with
        // identifiers, and a valuable one to Абрамов.
        logRun({QStringLiteral("Егоров")}, {}, QStringLiteral("C5"), kMon);
        // Counter raised by the identifier callback. The two registered letters get items 1 and 2,
        // in the order the run logs them; the callback ignores its int argument.
        int item = 0;
        logRun({QStringLiteral("Егоров"), QStringLiteral("Жуков")}, QStringLiteral("MetZakaz"),
               QStringLiteral("C6"), kTue, [&item](int) { return shpiNo(++item); });
        // Logged with the default, empty identifier function.
        logRun({QStringLiteral("Абрамов")}, QStringLiteral("MetOpis"), QStringLiteral("C6"), kTue);
    }
    void cleanupTestCase()
    {
        // Closes the recipients cursor before the office it reads from is destroyed.
        m_dm.Klient()->close();
        m_office.reset();
    }

    void query_readsTheServersLog()
    {
        // The recipient moved since: the log keeps the addressee as sent.
        QVERIFY(m_dm.Klient()->locate(QStringLiteral("Name"), QStringLiteral("Жуков")));
        m_dm.Klient()->setValue(QStringLiteral("Adres"), QStringLiteral("Орёл"));
        m_dm.Klient()->post();

        // Four entries: one from the Monday run, two from the Tuesday registered run and one from
        // the valuable run. Entry 2 is the second registered letter, which carries item 2.
        const QList<PrintLogEntry> all = PrintLogQuery(m_database).read(kMon, kTue);
        QCOMPARE(all.size(), 4);
        QCOMPARE(all[0].date, kMon);
        QCOMPARE(all[0].name, QStringLiteral("Егоров"));
        QCOMPARE(all[0].sender, QStringLiteral("ООО Ромашка"));
        QCOMPARE(all[0].kind, PrintLogEntry::Kind::Simple);
        QCOMPARE(all[0].razmer, QStringLiteral("C5"));
        QCOMPARE(all[2].name, QStringLiteral("Жуков"));
        QCOMPARE(all[2].adres, QStringLiteral("Тула"));
        // The entry still holds the address as sent, although the recipient's record was changed
        // and stored just above.
        QVERIFY(all[2].addresseeAsSent);
        QCOMPARE(all[2].shpi, shpiNo(2));
        QCOMPARE(all[3].kind, PrintLogEntry::Kind::Valuable);
        // Narrowing the range to the Tuesday alone drops the Monday entry: 4 - 1 = 3.
        QCOMPARE(PrintLogQuery(m_database).read(kTue, kTue).size(), 3);

        // Only the day's registered entries come back: the two from the MetZakaz run, item 1
        // before item 2. The valuable entry is not among them.
        const QList<PrintLogEntry> registered = PrintLogQuery(m_database).registeredOn(kTue);
        QCOMPARE(registered.size(), 2);
        QCOMPARE(registered[0].shpi, shpiNo(1));
        QCOMPARE(registered[1].shpi, shpiNo(2));
        QVERIFY(registered[0].registered && registered[1].registered);
    }

    void window_reprintsTheDaysRegisterFromTheServer()
    {
        TestInstall install; // the seat's own folder: its table files stay empty
        QVERIFY(install.isValid());
        ApplicationPrinter printer;
        const QString pdf = install.root() + QStringLiteral("/reestr.pdf");
        printer.setPdfOutput(pdf);
        TFormReestr reestr;
        ScriptedPrompter prompter;
        // Answers yes to every question, so the reprint runs through without stopping. Errors are
        // still collected and checked after the reprint.
        prompter.setDefaultAnswer(true);
        TFormZhurnal window(install.baseFolder(), reestr, printer);
        // Points the window at the server log; the seat's own tables are empty.
        window.setDatabase(m_database);
        // Fixes the window's today to the Tuesday, so the result does not depend on the clock.
        window.setToday([] { return kTue; });
        window.show();
        // All four server entries are in view, which shows the rows came from the server.
        QCOMPARE(window.filter()->rowCount(), 4);
        window.view()->sortByColumn(PrintLogModel::Date, Qt::AscendingOrder);
        // Sorted by date ascending, only row 0 is the Monday. Row 3 is a Tuesday row, so it
        // selects the Tuesday register.
        window.view()->setCurrentIndex(window.filter()->index(3, 0)); // a Tuesday row
        window.reprintRegister();
        QVERIFY2(prompter.texts(ScriptedPrompter::Kind::Error).isEmpty(),
                 qPrintable(prompter.texts(ScriptedPrompter::Kind::Error).join(u'\n')));
        QStringList words;
        QList<QSizeF> sizes;
        for (const PdfWord& word : pdfWords(pdf, &sizes))
            words << word.text;
        // On failure, the message lists every word found in the PDF.
        QVERIFY2(words.contains(shpiNo(1)) && words.contains(shpiNo(2)),
                 qPrintable(words.join(u' ')));
        QVERIFY(words.contains(QStringLiteral("Жуков")));
        QVERIFY(!words.contains(QStringLiteral("Абрамов"))); // valuable, not registered
    }

    // A recipient deleted with his log takes its items with him, on the server too.
    void deletingRecipientWithItsLog_takesItsItems()
    {
        QVERIFY(m_dm.Klient()->locate(QStringLiteral("Name"), QStringLiteral("Егоров")));
        // Removes the current recipient with his log. He had one Monday entry and one Tuesday
        // entry, so 4 - 2 = 2 remain.
        m_dm.deleteKlientWithLog();
        QCOMPARE(PrintLogQuery(m_database).read(kMon, kTue).size(), 2);
        // Counts the server table directly, so the items must be gone from storage, not only from
        // the query's result.
        QCOMPARE(m_database.session()
                     ->exec(QStringLiteral("SELECT count(*) FROM printdayitem"))
                     .number(0, 0),
                 2);
    }

private:
    // Logs a run to the named recipients, as the print run does, with their mark set.
    void logRun(const QStringList& names, const QString& mark, const QString& razmer,
                const QDate& day, const PrintLog::IdentifierOf& identifierOf = {})
    {
        Cursor& klient = *m_dm.Klient();
        // Filters to the named recipients; for example, two names A and B give Name='A' or
        // Name='B'.
        klient.setFilter(
            QStringLiteral("Name='%1'").arg(names.join(QStringLiteral("' or Name='"))));
        klient.setFiltered(true);
        // Sets and stores the given mark on every row in view before append reads them. An empty
        // mark leaves the rows as they are.
        if (!mark.isEmpty()) {
            for (klient.first(); !klient.eof(); klient.next()) {
                klient.setValue(mark, QStringLiteral("True"));
                klient.post();
            }
        }
        // Writes log entries for the rows in view, with the sender row, size, day and identifier
        // function.
        PrintLog::append(klient, *m_dm.MyData(), *m_dm.PrintDaY(), razmer, day, identifierOf);
        // Clears the mark again, so a later run over the same recipient does not inherit it.
        if (!mark.isEmpty()) {
            for (klient.first(); !klient.eof(); klient.next()) {
                klient.setValue(mark, QStringLiteral("False"));
                klient.post();
            }
        }
        // Lifts the filter; otherwise later locates by name would find only the last run's
        // recipient.
        klient.setFiltered(false);
    }

    // Owns the server office for the whole test case; cleanupTestCase resets it after the cursor
    // is closed.
    std::unique_ptr<ServerInstall::Office> m_office;
    Database m_database;
    // Data module opened on the server database in initTestCase.
    TDM m_dm;
};

// QTEST_MAIN builds a widget application, which the log window test needs.
QTEST_MAIN(TestServerPrintLog)
#include "tst_serverprintlog.moc"
