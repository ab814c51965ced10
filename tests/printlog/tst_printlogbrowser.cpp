#include "data/cursor.h"
#include "data/tdm.h"
#include "platform/printing/applicationprinter.h"
#include "platform/spreadsheet/isolatedsheetreader.h"
#include "platform/spreadsheet/sheetdata.h"
#include "platform/spreadsheet/spreadsheetreader.h"
#include "postforms/tformreestr.h"
#include "printlog/printlogfilter.h"
#include "printlog/printlogmodel.h"
#include "printlog/printlogquery.h"
#include "printlog/registerreprint.h"
#include "printlog/tformzhurnal.h"
#include "tests/support/pdfwords.h"
#include "tests/support/scriptedprompter.h"
#include "tests/support/testinstall.h"
#include "tests/support/testrecipients.h"
#include "tracking/shpi.h"
#include "tracking/shpimarks.h"
#include "tracking/shpistore.h"

#include <QAbstractItemModelTester>
#include <QDateEdit>
#include <QFile>
#include <QLineEdit>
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
// days, the item kinds and identifiers beside them, one row from before kinds were kept.
struct LogFixture
{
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
        // Day, recipient, sender, type; then kind (0 simple, 1 registered, 2 valuable, -1
        // not kept) and identifier item (0 none).
        struct Row
        {
            QDate day;
            int klient, sender;
            const char* razmer;
            int kind, item;
        };
        const Row rows[] = {{kMon, 1, 1, "C5", -1, 0}, {kTue, 2, 1, "C6", 1, 1},
                            {kTue, 3, 2, "C6", 0, 0},  {kTue, 1, 1, "C6", 1, 2},
                            {kTue, 4, 1, "C6", 2, 3},  {kWed, 2, 1, "DL", 1, 4}};
        Cursor& log = *dm.PrintDaY();
        QList<ShpiStore::LogItem> items;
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
            if (row.kind < 0)
                continue;
            ShpiStore::LogItem item;
            for (int r = 0; r < log.recordCount(); ++r) // the newest row of the recipient
                item.kodPrintDay =
                    std::max(item.kodPrintDay,
                             log.valueAt(r, log.fieldIndex(QStringLiteral("Kod"))).toInt());
            item.zakaz = row.kind == 1;
            item.opis = row.kind == 2;
            item.shpi = row.item ? shpiNo(row.item) : QString();
            items.append(item);
        }
        ShpiStore(install.databaseFolder()).link(items);
    }

    TestInstall install;
    TDM dm;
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
        QVERIFY2(prompter.texts(Kind::Confirm)[0].contains(QStringLiteral("15.12.2026")),
                 qPrintable(prompter.texts(Kind::Confirm)[0]));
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
};

QTEST_MAIN(TestPrintLogBrowser)
#include "tst_printlogbrowser.moc"
