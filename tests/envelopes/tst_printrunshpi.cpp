#include "printrunfixture.h"

#include "data/dataerror.h"
#include "envelopes/envelopelayout.h"
#include "envelopes/envelopeshpibox.h"
#include "printlog/printlogquery.h"
#include "tracking/shpi.h"
#include "tracking/shpiprinting.h"
#include "tracking/shpistore.h"

#include <QFile>
#include <QProcess>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using Kind = ScriptedPrompter::Kind;

namespace {

const QString kPrefix = QStringLiteral("10100101");
const QDate kRunDay(2026, 12, 15);

// The bar codes zbarimg reads on one page of a PDF rendered at 300 dpi.
QStringList decodedOnPage(const QString& pdf, int page, const QString& folder)
{
    const QString image = folder + QStringLiteral("/page");
    QProcess render;
    render.start(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-f"),
                  QString::number(page), QStringLiteral("-l"), QString::number(page),
                  QStringLiteral("-singlefile"), QStringLiteral("-png"), pdf, image});
    if (!render.waitForFinished(60000) || render.exitCode() != 0)
        return {QStringLiteral("pdftoppm failed")};
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"),
               {QStringLiteral("--raw"), QStringLiteral("-q"), image + QStringLiteral(".png")});
    zbar.waitForFinished(60000);
    return QString::fromUtf8(zbar.readAllStandardOutput())
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

struct LinkRow
{
    int kodPrintDay;
    bool zakaz, opis;
    QString shpi;
};

// What the log keeps beside each of its rows, as the log browser reads it.
QList<LinkRow> links(const QString& dbFolder)
{
    QList<LinkRow> rows;
    for (const PrintLogEntry& e : PrintLogQuery(dbFolder).read(kRunDay, kRunDay))
        rows.append({e.kodPrintDay, e.registered, e.kind == PrintLogEntry::Kind::Valuable, e.shpi});
    return rows;
}

// The next line the child says, without its line end; what went wrong in brackets.
QByteArray nextWord(QProcess& child)
{
    while (!child.canReadLine()) {
        if (!child.waitForReadyRead(30000))
            return QByteArrayLiteral("[silent: ") + child.readAllStandardError() + ']';
    }
    return child.readLine().trimmed();
}

// The identifiers the file holds as issued.
QSet<QString> issuedIdentifiers(ShpiStore& store)
{
    QSqlQuery query(QSqlDatabase::database(store.connectionName(), false));
    query.exec(QStringLiteral("SELECT Value FROM Shpi"));
    QSet<QString> values;
    while (query.next())
        values.insert(query.value(0).toString());
    return values;
}

} // namespace

class TestPrintRunShpi : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<PrintRunFixture>();
        QVERIFY2(f->base.isValid(), qPrintable(f->base.error()));
        f->base.addSender(QStringLiteral("ООО Ромашка"), true);
        store = std::make_unique<ShpiStore>(f->base.databaseFolder());
        shpi = std::make_unique<ShpiPrinting>(*store, f->base.baseFolder());
        EnvelopeShpiBox::addPlaces(*shpi, f->output);
        f->run->setShpi(shpi.get());
        f->prompter.setDefaultAnswer(true);
    }
    void cleanup()
    {
        f.reset();
        shpi.reset();
        store.reset();
    }

    // Registered and valuable envelopes carry a bar code that reads back as the identifier
    // stored with their log row; a simple envelope gets none.
    void registeredAndValuable_getIdentifier_barcodeDecodes_data()
    {
        QTest::addColumn<QString>("razmer");
        QTest::addColumn<QString>("radio");
        QTest::newRow("C6") << "C6"
                            << "sRadioButtonC6";
        QTest::newRow("DL") << "DL"
                            << "sRadioButtonDL";
        QTest::newRow("C5") << "C5"
                            << "sRadioButtonC5";
        QTest::newRow("C4") << "C4"
                            << "sRadioButtonC4";
    }
    void registeredAndValuable_getIdentifier_barcodeDecodes()
    {
        QFETCH(QString, razmer);
        QFETCH(QString, radio);
        store->addRange(Shpi::make(kPrefix, 1), 10, QDate(2026, 12, 1));
        f->addMarked(QStringLiteral("Андреев"), QStringLiteral("MetZakaz"));
        f->addMarked(QStringLiteral("Борисов"), QStringLiteral("MetPrint"));
        f->addMarked(QStringLiteral("Васильев"), QStringLiteral("MetOpis"));
        const QByteArray radioName = radio.toLatin1();
        f->runPrint([&radioName](QDialog* d) {
            auto* tick = d->findChild<QAbstractButton*>(QStringLiteral("sCheckBoxShpi"));
            QVERIFY(tick);
            tick->click();
            PrintRunFixture::click(d, radioName.constData());
            PrintRunFixture::click(d, "sBitBtnPrint");
        });
        QVERIFY2(f->prompter.texts(Kind::Error).isEmpty(),
                 qPrintable(f->prompter.texts(Kind::Error).join('\n')));
        QCOMPARE(f->choice.razmer, razmer);
        QVERIFY(f->choice.printShpi);

        const QList<LinkRow> rows = links(f->base.databaseFolder());
        QCOMPARE(rows.size(), 3);
        QCOMPARE(store->remaining(), 8);
        QTemporaryDir images;
        for (int page = 1; page <= 3; ++page) {
            const LinkRow& row = rows.at(page - 1);
            const QStringList decoded = decodedOnPage(f->pdf, page, images.path());
            if (row.shpi.isEmpty()) {
                QVERIFY2(decoded.isEmpty(), qPrintable(decoded.join(' ')));
                QVERIFY(!row.zakaz && !row.opis);
            } else {
                QCOMPARE(decoded, QStringList{row.shpi});
                QCOMPARE(Shpi::validate(row.shpi), Shpi::Validity::Valid);
                QVERIFY(row.zakaz || row.opis);
            }
        }
        QCOMPARE(rows.at(0).shpi, Shpi::make(kPrefix, 1));
        QCOMPARE(rows.at(2).shpi, Shpi::make(kPrefix, 2));
        // The run is over: the layouts no longer carry the identifier element.
        for (const EnvelopeType type : {EnvelopeType::C6, EnvelopeType::C4})
            QVERIFY(!f->output.layout(type).report().element(ShpiMarks::elementName()));
    }

    void tooFewIdentifiers_stopBeforeAnythingPrints()
    {
        store->addRange(Shpi::make(kPrefix, 1), 1, QDate(2026, 12, 1));
        f->choice.printShpi = true;
        f->addMarked(QStringLiteral("Андреев"), QStringLiteral("MetZakaz"));
        f->addMarked(QStringLiteral("Борисов"), QStringLiteral("MetZakaz"));
        f->runPrint([](QDialog* d) { PrintRunFixture::click(d, "sBitBtnPrint"); });
        const QStringList errors = f->prompter.texts(Kind::Error);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].contains(QStringLiteral("Недостаточно")), qPrintable(errors[0]));
        QVERIFY(!QFile::exists(f->pdf));
        QVERIFY(f->stored(Schema::printDay(), {"Kod"}).isEmpty());
        QCOMPARE(store->remaining(), 1);
    }

    // With the option off nothing is issued and the envelope has no identifier element;
    // the log row's item kind is still recorded for reprinting the register.
    void optionOff_issuesNothing_recordsItemKind()
    {
        store->addRange(Shpi::make(kPrefix, 1), 5, QDate(2026, 12, 1));
        f->addMarked(QStringLiteral("Андреев"), QStringLiteral("MetZakaz"));
        f->runPrint([](QDialog* d) { PrintRunFixture::click(d, "sBitBtnPrint"); });
        QVERIFY(f->prompter.texts(Kind::Error).isEmpty());
        QCOMPARE(store->remaining(), 5);
        const QList<LinkRow> rows = links(f->base.databaseFolder());
        QCOMPARE(rows.size(), 1);
        QVERIFY(rows[0].zakaz);
        QVERIFY(rows[0].shpi.isEmpty());
        QTemporaryDir images;
        QVERIFY(decodedOnPage(f->pdf, 1, images.path()).isEmpty());
    }

    // The user cancels the print after the identifiers were issued: they stay spent, the
    // next run takes fresh ones, and the low stock is said.
    void cancelledPrint_identifiersStaySpent()
    {
        store->addRange(Shpi::make(kPrefix, 1), 3, QDate(2026, 12, 1));
        f->choice.printShpi = true;
        f->addMarked(QStringLiteral("Андреев"), QStringLiteral("MetZakaz"));
        f->printer.setPdfOutput(QString());
        f->printer.setPdfFileChooser([](QWidget*) { return QString(); });
        f->runPrint([](QDialog* d) { PrintRunFixture::click(d, "sBitBtnPrint"); });
        QVERIFY(f->stored(Schema::printDay(), {"Kod"}).isEmpty());
        QCOMPARE(store->remaining(), 2);

        f->printer.setPdfOutput(f->pdf);
        f->prompter.clear();
        f->runPrint([](QDialog* d) { PrintRunFixture::click(d, "sBitBtnPrint"); });
        const QList<LinkRow> rows = links(f->base.databaseFolder());
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].shpi, Shpi::make(kPrefix, 2));
        // Below the default stock of 50: the run says so.
        QVERIFY(f->prompter.texts(Kind::Information)
                    .filter(QStringLiteral("Осталось идентификаторов ШПИ: 1."))
                    .size() == 1);
    }

    // A recipient printed again on a later run: the new identifier goes with the new log
    // row, the first one keeps its own.
    void secondRunForSameRecipient_linksItsOwnLogRow()
    {
        store->addRange(Shpi::make(kPrefix, 1), 5, QDate(2026, 12, 1));
        f->choice.printShpi = true;
        f->addMarked(QStringLiteral("Андреев"), QStringLiteral("MetZakaz"));
        f->addMarked(QStringLiteral("Борисов"), QStringLiteral("MetZakaz"));
        for (int run = 0; run < 2; ++run)
            f->runPrint([](QDialog* d) { PrintRunFixture::click(d, "sBitBtnPrint"); });
        const auto log = f->stored(Schema::printDay(), {"Kod", "KodKlient"});
        QCOMPARE(log.size(), 4);
        const QList<LinkRow> rows = links(f->base.databaseFolder());
        QCOMPARE(rows.size(), 4);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(rows[i].kodPrintDay, log[i]["Kod"].toInt());
            QCOMPARE(rows[i].shpi, Shpi::make(kPrefix, i + 1));
        }
    }

    // With the identifier file unusable, a run that needs identifiers is refused with the
    // file and the reason, before anything is printed or logged; simple envelopes still print.
    void unusableIdentifierFile_refusesPrintWithIdentifiers()
    {
        const QString problem = QStringLiteral("Файл идентификаторов ШПИ /x/Shpi.DB повреждён");
        ShpiPrinting unusable(problem, f->base.baseFolder());
        QVERIFY(!unusable.startWarning().isEmpty());
        f->run->setShpi(&unusable);
        f->choice.printShpi = true;
        f->addMarked(QStringLiteral("Андреев"), QStringLiteral("MetZakaz"));
        f->runPrint([](QDialog* d) { PrintRunFixture::click(d, "sBitBtnPrint"); });
        const QStringList errors = f->prompter.texts(Kind::Error);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].contains(problem) && errors[0].contains(QStringLiteral("Печатать ШПИ")),
                 qPrintable(errors[0]));
        QVERIFY(!QFile::exists(f->pdf));
        QVERIFY(f->stored(Schema::printDay(), {"Kod"}).isEmpty());

        // Only simple envelopes: no identifier is needed, so the run prints.
        f->prompter.clear();
        f->klient().first();
        f->klient().edit();
        f->klient().setValue(QStringLiteral("MetZakaz"), QStringLiteral("False"));
        f->klient().setValue(QStringLiteral("MetPrint"), QStringLiteral("True"));
        f->klient().post();
        f->runPrint([](QDialog* d) { PrintRunFixture::click(d, "sBitBtnPrint"); });
        QVERIFY(f->prompter.texts(Kind::Error).isEmpty());
        QCOMPARE(f->stored(Schema::printDay(), {"Kod"}).size(), 1);
        f->run->setShpi(shpi.get());
    }

    // A log file that holds a table the program did not make gets nothing added: the run
    // stops before any identifier is issued or any envelope printed.
    void foreignTableInLogFile_runStopsBeforeIssuing()
    {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "foreign");
            db.setDatabaseName(f->base.databaseFolder() + QStringLiteral("/PrintDaY.DB"));
            QVERIFY(db.open());
            QSqlQuery query(db);
            QVERIFY(query.exec(QStringLiteral("DROP TABLE PrintDaYItem")));
            QVERIFY(query.exec(QStringLiteral("CREATE TABLE Notes (Text TEXT)")));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
        store->addRange(Shpi::make(kPrefix, 1), 5, QDate(2026, 12, 1));
        f->choice.printShpi = true;
        f->addMarked(QStringLiteral("Андреев"), QStringLiteral("MetZakaz"));
        bool refused = false;
        try {
            f->runPrint([](QDialog* d) { PrintRunFixture::click(d, "sBitBtnPrint"); });
        } catch (const DataError& e) {
            refused = e.message().contains(QStringLiteral("Notes"));
        }
        QVERIFY(refused);
        QCOMPARE(store->remaining(), 5);
        QVERIFY(!QFile::exists(f->pdf));
        QVERIFY(f->stored(Schema::printDay(), {"Kod"}).isEmpty());
    }

    void sigkill_logRowsKeepTheirItems_data()
    {
        QTest::addColumn<QByteArray>("killAt");
        QTest::addColumn<int>("logged");
        QTest::newRow("inside the log's transaction") << QByteArray("midway") << 0;
        QTest::newRow("after the log's commit") << QByteArray("afterlog") << 3;
    }
    // A child runs "Печать" for three registered recipients with identifiers and is killed
    // with SIGKILL inside the log's transaction, or just after it. The identifier file is kept
    // busy from the moment the identifiers are issued: a run that still had to write there
    // after its log's commit would die between the two. Either way the log rows and their
    // items (kind, identifier) are there together or not at all, and the identifiers stay
    // spent.
    void sigkill_logRowsKeepTheirItems()
    {
        QFETCH(QByteArray, killAt);
        QFETCH(int, logged);
        EnvelopeFixture base;
        QVERIFY2(base.isValid(), qPrintable(base.error()));
        base.addSender(QStringLiteral("ООО Ромашка"), true);
        for (const char* name : {"Андреев", "Борисов", "Васильев"})
            base.addRecipient(QString::fromUtf8(name), QStringLiteral("101000"),
                              QStringLiteral("Москва"), QStringLiteral("False"),
                              QStringLiteral("True"));
        base.close();
        const QString db = base.databaseFolder();
        ShpiStore(db).addRange(Shpi::make(kPrefix, 1), 10, kRunDay);

        QProcess child;
        child.start(QStringLiteral(PRINTRUN_CHILD),
                    {base.baseFolder(), QString::fromLatin1(killAt)});
        QVERIFY(child.waitForStarted());
        QCOMPARE(nextWord(child), QByteArray("issued"));
        const QString busyName = QStringLiteral("busy-shpi");
        QByteArray word;
        {
            QSqlDatabase busy = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), busyName);
            busy.setDatabaseName(db + QStringLiteral("/Shpi.DB"));
            QVERIFY(busy.open());
            QSqlQuery lock(busy);
            QVERIFY2(lock.exec(QStringLiteral("BEGIN IMMEDIATE")),
                     qPrintable(lock.lastError().text()));
            child.write("go\n");
            word = nextWord(child);
            child.kill(); // SIGKILL
            QVERIFY(child.waitForFinished());
            QVERIFY(lock.exec(QStringLiteral("ROLLBACK")));
            busy.close();
        }
        QSqlDatabase::removeDatabase(busyName);

        const QList<PrintLogEntry> all = PrintLogQuery(db).read(kRunDay, kRunDay);
        const QList<PrintLogEntry> registered = PrintLogQuery(db).registeredOn(kRunDay);
        QCOMPARE(all.size(), logged);
        QCOMPARE(registered.size(), logged); // what "Реестр за день" finds
        ShpiStore after(db);
        QCOMPARE(after.remaining(), 7);
        QSet<QString> shown;
        for (const PrintLogEntry& e : registered)
            shown.insert(e.shpi);
        if (logged > 0)
            QCOMPARE(shown, issuedIdentifiers(after));
        QCOMPARE(word, killAt == "midway" ? QByteArray("midway") : QByteArray("forms"));
    }

private:
    std::unique_ptr<PrintRunFixture> f;
    std::unique_ptr<ShpiStore> store;
    std::unique_ptr<ShpiPrinting> shpi;
};

QTEST_MAIN(TestPrintRunShpi)
#include "tst_printrunshpi.moc"
