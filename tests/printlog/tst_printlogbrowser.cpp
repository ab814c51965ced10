#include "data/cursor.h"
#include "data/printlogitems.h"
#include "data/tdm.h"
#include "envelopes/printlog.h"
#include "postforms/tformreestr.h"
#include "printing/applicationprinter.h"
#include "printlog/printlogfilter.h"
#include "printlog/printlogmodel.h"
#include "printlog/printlogquery.h"
#include "printlog/registerreprint.h"
#include "printlog/tformzhurnal.h"
#include "spreadsheet/isolatedsheetreader.h"
#include "spreadsheet/sheetdata.h"
#include "spreadsheet/spreadsheetreader.h"
#include "tests/support/olderfiles.h"
#include "tests/support/pdfwords.h"
#include "tests/support/scriptedprompter.h"
#include "tests/support/testinstall.h"
#include "tests/support/testrecipients.h"
#include "tracking/shpi.h"
#include "tracking/shpimarks.h"

#include <QAbstractItemModelTester>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>

using Kind = ScriptedPrompter::Kind;

namespace {

const QDate kMon(2026, 12, 14), kTue(2026, 12, 15), kWed(2026, 12, 16);
QString shpiNo(int item)
{
    return Shpi::make(QStringLiteral("10100101"), item);
}

// A db folder with a fixture log: four recipients, two senders, six log rows over three
// days. Two rows have their item kind and identifier only as an older version kept them (in
// the identifier file, without the addressee), three have their items beside the log, and
// one has nothing at all.
struct LogFixture
{
    enum class Kept
    {
        Nothing,
        OlderLink,
        Item
    };

    LogFixture()
    {
        dm.DataModuleCreate(install.baseFolder());
        Cursor& myData = *dm.MyData();
        for (const char* sender : {"ООО Ромашка", "ИП Лютиков"}) {
            myData.insert();
            myData.setValue(QStringLiteral("Name"), QString::fromUtf8(sender));
            myData.post();
        }
        Cursor& klient = *dm.Klient();
        for (const char* name : {"Егоров", "Ёлкин", "Жуков", "Абрамов"})
            addTestRecipient(
                klient, QString::fromUtf8(name),
                {{"Adres", QString(QStringLiteral("Тула, ") + QString::fromUtf8(name))},
                 {"IndexPost", QStringLiteral("300000")}});
        // Day, recipient, sender, type; kind (0 simple, 1 registered, 2 valuable) and
        // identifier item (0 none); where they are kept.
        struct Row
        {
            QDate day;
            int klient, sender;
            const char* razmer;
            int kind, item;
            Kept kept;
        };
        const Row rows[] = {
            {kMon, 1, 1, "C5", 0, 0, Kept::Nothing},   {kTue, 2, 1, "C6", 1, 1, Kept::OlderLink},
            {kTue, 3, 2, "C6", 0, 0, Kept::OlderLink}, {kTue, 1, 1, "C6", 1, 2, Kept::Item},
            {kTue, 4, 1, "C6", 2, 3, Kept::Item},      {kWed, 2, 1, "DL", 1, 4, Kept::Item}};
        Cursor& log = *dm.PrintDaY();
        PrintLogItems items(log);
        QStringList olderFile = OlderFiles::shpiFile();
        for (const Row& row : rows) {
            // The log is a detail of the recipients: log each row from its recipient.
            for (klient.first(); klient.value(QStringLiteral("Kod")).toInt() != row.klient;)
                klient.next();
            log.insert();
            log.setValue(QStringLiteral("Data"), row.day);
            log.setValue(QStringLiteral("KodKlient"), row.klient);
            log.setValue(QStringLiteral("KodMyData"), row.sender);
            log.setValue(QStringLiteral("Razmer"), QString::fromLatin1(row.razmer));
            log.post();
            int kod = 0;
            for (int r = 0; r < log.recordCount(); ++r) // the newest row of the recipient
                kod = std::max(kod, log.valueAt(r, log.fieldIndex(QStringLiteral("Kod"))).toInt());
            const QString shpi = row.item ? shpiNo(row.item) : QString();
            if (row.kept == Kept::OlderLink)
                olderFile.append(OlderFiles::shpiLink(kod, row.kind == 1, row.kind == 2, shpi));
            if (row.kept != Kept::Item)
                continue;
            PrintLogItems::Item item;
            item.kodPrintDay = kod;
            item.zakaz = row.kind == 1;
            item.opis = row.kind == 2;
            item.shpi = shpi;
            item.name = klient.text(QStringLiteral("Name"));
            item.adres = klient.text(QStringLiteral("Adres"));
            item.indexPost = klient.text(QStringLiteral("IndexPost"));
            items.write(item);
        }
        const QString shpiFile = install.databaseFolder() + QStringLiteral("/Shpi.DB");
        QFile::remove(shpiFile);
        valid = install.isValid() && OlderFiles::exec(shpiFile, olderFile);
    }

    TestInstall install;
    TDM dm;
    bool valid = false;
};

// Logs a run for the recipients carrying a mark, as the print run does.
void logMarked(TDM& dm, const QString& mark, const QString& razmer, const QDate& day,
               const PrintLog::IdentifierOf& identifierOf = {})
{
    Cursor& klient = *dm.Klient();
    klient.setFilter(mark + QStringLiteral("='True'"));
    klient.setFiltered(true);
    PrintLog::append(klient, *dm.MyData(), *dm.PrintDaY(), razmer, day, identifierOf);
    klient.setFiltered(false);
}

// The journal over an installation, printing the register to a PDF file, every box answered
// Yes.
struct ReprintWindow
{
    ReprintWindow(const TestInstall& install, const QDate& today)
        : pdf(install.root() + QStringLiteral("/reestr.pdf")),
          window(install.baseFolder(), reestr, printer)
    {
        printer.setPdfOutput(pdf);
        prompter.setDefaultAnswer(true);
        window.setToday([today] { return today; });
        window.show();
    }
    // "Реестр за день" for the day of the first row in view.
    void reprintFirstRowsDay()
    {
        window.view()->setCurrentIndex(window.filter()->index(0, 0));
        window.reprintRegister();
    }
    QStringList words() const
    {
        QList<QSizeF> sizes;
        QStringList texts;
        for (const PdfWord& word : pdfWords(pdf, &sizes))
            texts << word.text;
        return texts;
    }

    ApplicationPrinter printer;
    QString pdf;
    TFormReestr reestr;
    ScriptedPrompter prompter;
    TFormZhurnal window;
};

QStringList column(const QAbstractItemModel& model, int column)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.index(row, column).data().toString();
    return texts;
}

} // namespace

class TestPrintLogBrowser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The export is read back through the reader program the build made.
    void initTestCase() { IsolatedSheetReader::setProgram(QStringLiteral(SHEET_READER)); }
    void query_readsDayRange_withNamesKindsAndIdentifiers()
    {
        LogFixture f;
        QVERIFY(f.valid);
        const QList<PrintLogEntry> tue = PrintLogQuery(f.install.databaseFolder()).read(kTue, kTue);
        QCOMPARE(tue.size(), 4);
        QCOMPARE(tue[0].name, QStringLiteral("Ёлкин"));
        QCOMPARE(tue[0].sender, QStringLiteral("ООО Ромашка"));
        QCOMPARE(tue[0].shpi, shpiNo(1));
        QCOMPARE(tue[0].kind, PrintLogEntry::Kind::Registered);
        QCOMPARE(tue[1].sender, QStringLiteral("ИП Лютиков"));
        QCOMPARE(tue[1].kind, PrintLogEntry::Kind::Simple);
        QVERIFY(tue[1].shpi.isEmpty());
        QCOMPARE(tue[3].kind, PrintLogEntry::Kind::Valuable);
        QVERIFY(!tue[0].addresseeAsSent); // an older link: the recipient as he is now
        QVERIFY(tue[2].addresseeAsSent);

        const QList<PrintLogEntry> all = PrintLogQuery(f.install.databaseFolder()).read(kMon, kWed);
        QCOMPARE(all.size(), 6);
        QCOMPARE(all[0].kind, PrintLogEntry::Kind::Unknown); // logged before kinds were kept
        QVERIFY(PrintLogQuery(f.install.databaseFolder())
                    .read(kWed.addDays(1), kWed.addDays(9))
                    .isEmpty());

        // Only the registered items of the day, in logging order.
        const QList<PrintLogEntry> registered =
            PrintLogQuery(f.install.databaseFolder()).registeredOn(kTue);
        QCOMPARE(registered.size(), 2);
        QCOMPARE(registered[0].shpi, shpiNo(1));
        QCOMPARE(registered[1].shpi, shpiNo(2));
    }

    void window_filtersSortsAndSearches()
    {
        LogFixture f;
        QVERIFY(f.valid);
        ApplicationPrinter printer;
        TFormReestr reestr;
        ScriptedPrompter prompter;
        TFormZhurnal window(f.install.baseFolder(), reestr, printer);
        window.setToday([] { return kWed; });
        QAbstractItemModelTester tester(window.model());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(window.filter()->rowCount(), 6); // the last month up to today

        auto* from = window.findChild<QDateEdit*>(QStringLiteral("fromDate"));
        auto* to = window.findChild<QDateEdit*>(QStringLiteral("toDate"));
        from->setDate(kTue);
        to->setDate(kTue);
        QCOMPARE(window.filter()->rowCount(), 4);

        // Russian order: Ё with Е, not before А as its code would put it.
        window.view()->sortByColumn(PrintLogModel::Recipient, Qt::AscendingOrder);
        QCOMPARE(column(*window.filter(), PrintLogModel::Recipient),
                 (QStringList{"Абрамов", "Егоров", "Ёлкин", "Жуков"}));

        auto* search = window.findChild<QLineEdit*>(QStringLiteral("searchEdit"));
        QTest::keyClicks(search, shpiNo(2).left(13));
        QCOMPARE(column(*window.filter(), PrintLogModel::Shpi), QStringList{shpiNo(2)});
        search->clear();
        search->setText(QStringLiteral("лютиков")); // keyClicks types ASCII only
        QCOMPARE(column(*window.filter(), PrintLogModel::Recipient), QStringList{"Жуков"});

        from->setDate(kWed.addDays(1));
        QCOMPARE(window.filter()->rowCount(), 0); // from after to: nothing, no error
        QVERIFY(prompter.texts(Kind::Error).isEmpty());
    }

    void export_writesTheRowsInView()
    {
        LogFixture f;
        QVERIFY(f.valid);
        QVERIFY(QFile::copy(QStringLiteral(JOURNAL_TEMPLATE),
                            f.install.baseFolder() + QStringLiteral("/journal.xlsx")));
        ApplicationPrinter printer;
        TFormReestr reestr;
        ScriptedPrompter prompter;
        TFormZhurnal window(f.install.baseFolder(), reestr, printer);
        window.setToday([] { return kTue; });
        const QString output = f.install.root() + QStringLiteral("/журнал");
        window.setSaveFileChooser([&output](QWidget*, const QString&) { return output; });
        window.show();
        window.findChild<QLineEdit*>(QStringLiteral("searchEdit"))
            ->setText(QStringLiteral("ромашка"));
        window.exportRows();
        QVERIFY2(prompter.texts(Kind::Error).isEmpty(),
                 qPrintable(prompter.texts(Kind::Error).join('\n')));

        SheetData sheet(8);
        QString error;
        QVERIFY2(SpreadsheetReader::read(output + QStringLiteral(".xlsx"), &sheet, &error),
                 qPrintable(error));
        QCOMPARE(sheet.text(2, 8), QStringLiteral("ШПИ"));
        QCOMPARE(sheet.lastRow(), 2 + 4); // Ромашка's four rows up to Tuesday
        QCOMPARE(sheet.text(3, 1), QStringLiteral("14.12.2026"));
        QCOMPARE(sheet.text(3, 6), QString()); // kind unknown
        QCOMPARE(sheet.text(4, 2), QStringLiteral("Ёлкин"));
        QCOMPARE(sheet.text(4, 6), QStringLiteral("Заказное"));
        QCOMPARE(sheet.text(4, 8), shpiNo(1));
    }

    // The register printed again: only the day's registered items, each with its own
    // identifier in column 3 (one recipient twice), dated with the logged day.
    void reprint_registeredItemsOfTheSelectedDay()
    {
        LogFixture f;
        QVERIFY(f.valid);
        ApplicationPrinter printer;
        const QString pdf = f.install.root() + QStringLiteral("/reestr.pdf");
        printer.setPdfOutput(pdf);
        TFormReestr reestr;
        reestr.setDateLocale(QLocale(QLocale::Russian, QLocale::Russia));
        ScriptedPrompter prompter;
        prompter.setDefaultAnswer(true);
        TFormZhurnal window(f.install.baseFolder(), reestr, printer);
        window.setToday([] { return kWed; });
        window.show();
        window.view()->sortByColumn(PrintLogModel::Date, Qt::AscendingOrder);

        window.reprintRegister(); // no current row yet
        QCOMPARE(prompter.texts(Kind::Information).size(), 1);
        QVERIFY(!QFile::exists(pdf));

        window.view()->setCurrentIndex(window.filter()->index(2, 0)); // a Tuesday row
        window.reprintRegister();
        QCOMPARE(prompter.texts(Kind::Confirm).size(), 1);
        const QString question = prompter.texts(Kind::Confirm)[0];
        QVERIFY2(question.contains(QStringLiteral("15.12.2026")), qPrintable(question));
        // Ёлкин's row comes from an older version: the user is told it prints as he is now.
        QVERIFY2(question.contains(QStringLiteral("не сохранён")) &&
                     question.contains(QStringLiteral("нынешними именем, адресом и индексом "
                                                      "(строк: 1)")),
                 qPrintable(question));
        QVERIFY(prompter.texts(Kind::Error).isEmpty());

        QList<QSizeF> sizes;
        QStringList words;
        for (const PdfWord& word : pdfWords(pdf, &sizes))
            words << word.text;
        QVERIFY2(words.contains(shpiNo(1)) && words.contains(shpiNo(2)),
                 qPrintable(words.join(' ')));
        QVERIFY(!words.contains(shpiNo(3))); // valuable, not registered
        QVERIFY(!words.contains(shpiNo(4))); // another day
        QVERIFY(words.contains(QStringLiteral("Ёлкин")) &&
                words.contains(QStringLiteral("Егоров")));
        QVERIFY(!words.contains(QStringLiteral("Жуков")));
        QVERIFY(words.join(' ').contains(QStringLiteral("15.12.2026")));
        // The identifiers were only lent to this print.
        QVERIFY(!reestr.QRReestr().element(ShpiMarks::elementName()));
    }

    // The register printed again shows each addressee as the envelope was sent, whatever
    // happened to the recipient since: moved, or deleted from the address book.
    void reprint_showsTheAddresseeAsSent()
    {
        TestInstall install;
        QVERIFY(install.isValid());
        TDM dm;
        dm.DataModuleCreate(install.baseFolder());
        Cursor& klient = *dm.Klient();
        addTestRecipient(klient, QStringLiteral("Андреев"),
                         {{"Adres", QStringLiteral("Тула, Старая 1")},
                          {"IndexPost", QStringLiteral("300001")},
                          {"MetZakaz", QStringLiteral("True")}});
        addTestRecipient(klient, QStringLiteral("Борисов"),
                         {{"Adres", QStringLiteral("Тула, Липовая 2")},
                          {"IndexPost", QStringLiteral("300002")},
                          {"MetZakaz", QStringLiteral("True")}});
        logMarked(dm, QStringLiteral("MetZakaz"), QStringLiteral("C5"), kTue,
                  [](int kod) { return shpiNo(kod); });
        // Since then Андреев has moved and Борисов has been deleted.
        QVERIFY(klient.locate(QStringLiteral("Name"), QStringLiteral("Андреев")));
        klient.edit();
        klient.setValue(QStringLiteral("Adres"), QStringLiteral("Тула, Новая 9"));
        klient.post();
        QVERIFY(klient.locate(QStringLiteral("Name"), QStringLiteral("Борисов")));
        klient.remove();

        ReprintWindow r(install, kTue);
        QCOMPARE(column(*r.window.filter(), PrintLogModel::Adres),
                 (QStringList{"Тула, Старая 1", "Тула, Липовая 2"}));
        r.reprintFirstRowsDay();
        QVERIFY(r.prompter.texts(Kind::Error).isEmpty());
        QCOMPARE(r.prompter.texts(Kind::Confirm).size(), 1);
        QVERIFY2(!r.prompter.texts(Kind::Confirm)[0].contains(QStringLiteral("не сохранён")),
                 qPrintable(r.prompter.texts(Kind::Confirm)[0]));
        const QStringList words = r.words();
        for (const QString& expected :
             {QStringLiteral("Старая"), QStringLiteral("300001"), QStringLiteral("Борисов"),
              QStringLiteral("Липовая"), QStringLiteral("300002"), shpiNo(1), shpiNo(2)})
            QVERIFY2(words.contains(expected), qPrintable(expected + u':' + words.join(' ')));
        QVERIFY(!words.contains(QStringLiteral("Новая")));
    }

    // An installation from before the items were kept beside the log: its log file has no
    // table for them. Reading works as before; the first run adds the table and keeps every
    // older row as it was; older rows show the recipient as he is now, a deleted one as a
    // row with its identifier and no addressee, and the reprint question says so.
    void upgrade_olderLogFile_keepsItsRows_andGainsTheItems()
    {
        TestInstall install;
        QVERIFY(install.isValid());
        const QString logFile = install.databaseFolder() + QStringLiteral("/PrintDaY.DB");
        QVERIFY(OlderFiles::exec(logFile, OlderFiles::logFileWithoutItems()));
        TDM dm;
        dm.DataModuleCreate(install.baseFolder());
        Cursor& klient = *dm.Klient();
        for (const char* name : {"Андреев", "Борисов"})
            addTestRecipient(klient, QString::fromUtf8(name),
                             {{"Adres", QStringLiteral("Тула")},
                              {"IndexPost", QStringLiteral("300000")},
                              {"MetZakaz", QStringLiteral("True")}});
        Cursor& log = *dm.PrintDaY();
        for (klient.first(); !klient.eof(); klient.next()) { // logged by the older version
            log.insert();
            log.setValue(QStringLiteral("Data"), kMon);
            log.setValue(QStringLiteral("KodKlient"), klient.value(QStringLiteral("Kod")));
            log.setValue(QStringLiteral("Razmer"), QStringLiteral("C5"));
            log.post();
        }
        const QString shpiFile = install.databaseFolder() + QStringLiteral("/Shpi.DB");
        QVERIFY(QFile::remove(shpiFile));
        QVERIFY(OlderFiles::exec(shpiFile,
                                 OlderFiles::shpiFile() +
                                     QStringList{OlderFiles::shpiLink(1, true, false, shpiNo(7)),
                                                 OlderFiles::shpiLink(2, true, false, shpiNo(8))}));
        QCOMPARE(PrintLogQuery(install.databaseFolder()).registeredOn(kMon).size(), 2);

        logMarked(dm, QStringLiteral("MetZakaz"), QStringLiteral("DL"), kTue,
                  [](int kod) { return shpiNo(kod); });
        QVERIFY(klient.locate(QStringLiteral("Name"), QStringLiteral("Борисов")));
        klient.remove();

        const QList<PrintLogEntry> all = PrintLogQuery(install.databaseFolder()).read(kMon, kTue);
        QCOMPARE(all.size(), 4);
        QList<int> keys;
        for (const PrintLogEntry& e : all)
            keys << e.kodPrintDay;
        QCOMPARE(keys, (QList<int>{1, 2, 3, 4}));
        QCOMPARE(all[0].razmer, QStringLiteral("C5"));
        QCOMPARE(all[0].shpi, shpiNo(7));
        QVERIFY(!all[0].addresseeAsSent);
        QVERIFY(all[1].name.isEmpty()); // deleted, and nothing kept from the day it was sent
        QCOMPARE(all[3].name, QStringLiteral("Борисов"));
        QCOMPARE(all[3].shpi, shpiNo(2));
        QVERIFY(all[3].addresseeAsSent);

        ReprintWindow r(install, kTue);
        r.window.findChild<QDateEdit*>(QStringLiteral("toDate"))->setDate(kMon);
        r.reprintFirstRowsDay();
        QCOMPARE(r.prompter.texts(Kind::Confirm).size(), 1);
        const QString question = r.prompter.texts(Kind::Confirm)[0];
        QVERIFY2(
            question.contains(QStringLiteral("Для 2 из них адрес на день отправки не сохранён")) &&
                question.contains(QStringLiteral("(строк: 1)")) &&
                question.contains(QStringLiteral("удалены")),
            qPrintable(question));
        const QStringList words = r.words();
        QVERIFY2(words.contains(shpiNo(7)) && words.contains(shpiNo(8)) &&
                     words.contains(QStringLiteral("Андреев")) &&
                     !words.contains(QStringLiteral("Борисов")),
                 qPrintable(words.join(' ')));
    }

    // Deleting a recipient with its log takes the addressee kept beside the log as well.
    void deletingRecipientWithItsLog_takesItsItems()
    {
        TestInstall install;
        QVERIFY(install.isValid());
        TDM dm;
        dm.DataModuleCreate(install.baseFolder());
        Cursor& klient = *dm.Klient();
        for (const char* name : {"Андреев", "Борисов"})
            addTestRecipient(
                klient, QString::fromUtf8(name),
                {{"Adres", QStringLiteral("Тула")}, {"MetPrint", QStringLiteral("True")}});
        logMarked(dm, QStringLiteral("MetPrint"), QStringLiteral("C5"), kTue);
        QVERIFY(klient.locate(QStringLiteral("Name"), QStringLiteral("Андреев")));
        dm.deleteKlientWithLog();
        const QList<PrintLogEntry> left = PrintLogQuery(install.databaseFolder()).read(kTue, kTue);
        QCOMPARE(left.size(), 1);
        QCOMPARE(left[0].name, QStringLiteral("Борисов"));
        QStringList kept;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "items");
            db.setDatabaseName(install.databaseFolder() + QStringLiteral("/PrintDaY.DB"));
            if (db.open()) {
                QSqlQuery query(db);
                query.exec(QStringLiteral("SELECT Name FROM PrintDaYItem"));
                while (query.next())
                    kept << query.value(0).toString();
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("items"));
        QCOMPARE(kept, QStringList{"Борисов"});
    }
};

QTEST_MAIN(TestPrintLogBrowser)
#include "tst_printlogbrowser.moc"
