/*
 * Runs the envelope print from start to finish through a fixture. Each test marks recipients,
 * scripts the prompter's answers, opens the choice dialog through runPrint and clicks its buttons.
 * It then checks which questions and messages were shown, how many pages the PDF has, the PrintDaY
 * log rows, the stored marks and the recipient list's filter. The data-driven tests run once for
 * each row of their _data slot.
 */
#include "printrunfixture.h"

#include "printing/reportpreviewdialog.h"

#include <QComboBox>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

using Kind = ScriptedPrompter::Kind;

namespace {

// Marks are stored as these strings, so storedMarks results are compared against them rather than
// against bools.
const QString kTrue = QStringLiteral("True");
const QString kFalse = QStringLiteral("False");

// Reads the "Pages:" line that pdfinfo prints and returns -1 when there is none, for example when
// the PDF was never written. An expected count then fails instead of passing by chance.
int pdfPages(const QString& fileName)
{
    QProcess pdfinfo;
    pdfinfo.start(QStringLiteral("pdfinfo"), {fileName});
    // The 60 s wait's result is not checked; a timeout leaves no output, and the function returns
    // -1.
    pdfinfo.waitForFinished(60000);
    const QString info = QString::fromUtf8(pdfinfo.readAllStandardOutput());
    const auto match = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

} // namespace

class TestPrintRun : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test function; QVERIFY2 stops the test with the fixture's own error text
    // if its base could not be set up.
    void init()
    {
        f = std::make_unique<PrintRunFixture>();
        QVERIFY2(f->base.isValid(), qPrintable(f->base.error()));
        f->base.addSender(QStringLiteral("ООО Ромашка"), true);
    }
    // Runs after every test, failed ones included, so no recipients, log rows or scripted answers
    // carry over.
    void cleanup() { f.reset(); }

    // Three MetPrint recipients and one unmarked. The test expects one envelope question, one
    // request to load 3 C5 envelopes, 3 pages and 3 log rows, with the print marks left True.
    void threeSimpleC5_printedLoggedMarksKept()
    {
        for (const char* name : {"Андреев", "Борисов", "Васильев"})
            f->addMarked(QString::fromUtf8(name), QStringLiteral("MetPrint"));
        f->addMarked(QStringLiteral("Григорьев"), QString()); // not marked
        SearchFilter search;
        search.bindFields(f->klient());
        f->tdm().setSearchTest([&search](const RowRef& row) { return search.matches(row); });
        // Clears the search test however the function exits, including a failed QCOMPARE, so the
        // model keeps no lambda that refers to the destroyed local search.
        const auto unbind = qScopeGuard([this] { f->tdm().setSearchTest({}); });
        // Set to 1 here so that the check below proves the run resets the tag to 0.
        f->tdm().setTag(1);
        f->prompter.setDefaultAnswer(true);
        f->runPrint([](QDialog* d) { PrintRunFixture::click(d, "sBitBtnPrint"); });

        QCOMPARE(f->prompter.texts(Kind::Confirm), QStringList{PrintRun::envelopesQuestion()});
        QCOMPARE(f->prompter.texts(Kind::Information),
                 QStringList{QStringLiteral("Загрузите конверты C5 в количестве 3 !")});
        QVERIFY(f->prompter.texts(Kind::Error).isEmpty());
        QCOMPARE(pdfPages(f->pdf), 3);

        const auto log =
            f->stored(Schema::printDay(), {"Kod", "Data", "KodMyData", "Razmer", "KodKlient"});
        QCOMPARE(log.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(log[i]["Kod"].toInt(), i + 1);
            QCOMPARE(log[i]["Data"].toDate(), QDate(2026, 12, 15));
            QCOMPARE(log[i]["KodMyData"].toInt(), 1);
            QCOMPARE(log[i]["Razmer"].toString(), QStringLiteral("C5"));
            // KodKlient 1..3 follows the order in which the recipients were added; the unmarked
            // fourth recipient gets no row.
            QCOMPARE(log[i]["KodKlient"].toInt(), i + 1);
        }
        for (const char* name : {"Андреев", "Борисов", "Васильев"})
            QCOMPARE(f->storedMarks(QString::fromUtf8(name)).first(), kTrue);
        QVERIFY(f->forms.printed.isEmpty());
        QCOMPARE(f->tdm().Tag(), 0); // the search texts narrow nothing after a run
        QVERIFY(!f->klient().filtered());
        // A change of a search box (typing "6", then deleting it) changes nothing either.
        for (const QString& text : {QStringLiteral("6"), QString()}) {
            search.setText(SearchFilter::Index, text);
            SearchFilter::reapply(f->tdm());
            QCOMPARE(f->klient().recordCount(), 4);
        }
    }

    void registeredAndValuable_formsAnswer_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("Yes to the forms") << true;
        QTest::newRow("No to the forms") << false;
    }
    void registeredAndValuable_formsAnswer()
    {
        QFETCH(bool, yes);
        f->addMarked(QStringLiteral("Заказов"), QStringLiteral("MetZakaz"));
        f->addMarked(QStringLiteral("Ценнов"), QStringLiteral("MetOpis"));
        // The first answer goes to the envelope question and the second to the forms question,
        // matching the order checked next.
        f->prompter.queueAnswers({true, yes});
        f->runPrint([](QDialog* d) { PrintRunFixture::click(d, "sBitBtnPrint"); });

        QCOMPARE(f->prompter.texts(Kind::Confirm),
                 (QStringList{PrintRun::envelopesQuestion(), PrintRun::formsQuestion()}));
        QCOMPARE(f->stored(Schema::printDay(), {"Kod"}).size(), 2);
        // storedMarks gives four values: index 0 is MetPrint, 1 is MetZakaz and 2 is MetOpis. With
        // the forms refused, each mark stays set.
        if (!yes) {
            QVERIFY(f->forms.printed.isEmpty());
            QCOMPARE(f->storedMarks(QStringLiteral("Заказов")),
                     (QStringList{kFalse, kTrue, kFalse, kFalse}));
            QCOMPARE(f->storedMarks(QStringLiteral("Ценнов")),
                     (QStringList{kFalse, kFalse, kTrue, kFalse}));
            QVERIFY(!f->klient().filtered());
            return;
        }
        // Each pair holds a form code and the recipients printed on it. After the forms print,
        // every mark is cleared to False and both recipients stay listed.
        QVERIFY(f->prompter.texts(Kind::Information).contains(PrintRun::loadSheetsMessage()));
        const QList<QPair<QString, QStringList>> expected{
            {QStringLiteral("103"), {QStringLiteral("Заказов")}},
            {QStringLiteral("107"), {QStringLiteral("Ценнов")}}};
        QCOMPARE(f->forms.printed, expected);
        for (const char* name : {"Заказов", "Ценнов"})
            QCOMPARE(f->storedMarks(QString::fromUtf8(name)),
                     (QStringList{kFalse, kFalse, kFalse, kFalse}));
        QVERIFY(!f->klient().filtered());
        QCOMPARE(f->klient().recordCount(), 2);
    }

    // The third addMarked argument sets the fourth mark. This recipient gets form 119 but no
    // envelope, so only 1 envelope, page and log row is expected. Its fourth mark becomes an empty
    // string, not "False".
    void notificationOnly_getsBlankNoEnvelope_markEmptied()
    {
        f->addMarked(QStringLiteral("Конвертов"), QStringLiteral("MetPrint"));
        f->addMarked(QStringLiteral("Уведомлев"), QString(), true);
        f->prompter.setDefaultAnswer(true);
        f->runPrint([](QDialog* d) { PrintRunFixture::click(d, "sBitBtnPrint"); });

        QCOMPARE(f->prompter.texts(Kind::Information).first(),
                 QStringLiteral("Загрузите конверты C5 в количестве 1 !"));
        QCOMPARE(pdfPages(f->pdf), 1);
        const auto log = f->stored(Schema::printDay(), {"KodKlient"});
        QCOMPARE(log.size(), 1);
        QCOMPARE(log[0]["KodKlient"].toInt(), 1);
        const QList<QPair<QString, QStringList>> expected{
            {QStringLiteral("119"), {QStringLiteral("Уведомлев")}}};
        QCOMPARE(f->forms.printed, expected);
        QCOMPARE(f->storedMarks(QStringLiteral("Уведомлев")),
                 (QStringList{kFalse, kFalse, kFalse, QString()}));
        QCOMPARE(f->storedMarks(QStringLiteral("Конвертов")).first(), kTrue);
    }

    // With only a registered recipient, the list is left filtered to MetZakaz='True' and that
    // recipient's mark stays True.
    void registeredOnly_listStaysNarrowedToRegistered()
    {
        f->addMarked(QStringLiteral("Заказов"), QStringLiteral("MetZakaz"));
        f->addMarked(QStringLiteral("Простов"), QString());
        f->prompter.setDefaultAnswer(true);
        f->runPrint([](QDialog* d) { PrintRunFixture::click(d, "sBitBtnPrint"); });

        QCOMPARE(f->forms.printed.size(), 1);
        QVERIFY(f->klient().filtered());
        QCOMPARE(f->klient().filter(), QStringLiteral("MetZakaz='True'"));
        QCOMPARE(namesInView(f->klient()), QStringList{QStringLiteral("Заказов")});
        QCOMPARE(f->storedMarks(QStringLiteral("Заказов"))[1], kTrue);
    }

    void designerTemplate_closedPreviewStillLogsFR()
    {
        for (const char* name : {"Андреев", "Борисов"})
            f->addMarked(QString::fromUtf8(name), QStringLiteral("MetPrint"));
        // An empty .fr3 file is made in the base folder. The test expects it to be the template
        // shown, filled with both recipients, and expects no fixed-layout PDF and log rows sized
        // FR.
        QFile file(f->base.baseFolder() + QStringLiteral("/Мой.fr3"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        f->prompter.setDefaultAnswer(true);
        f->runPrint([](QDialog* d) {
            PrintRunFixture::click(d, "sRadioButtonFR");
            PrintRunFixture::click(d, "sBitBtnPrint");
        });

        QCOMPARE(f->templates.shown,
                 QStringList{f->base.baseFolder() + QStringLiteral("/Мой.fr3")});
        QCOMPARE(f->templates.shownNames,
                 (QStringList{QStringLiteral("Андреев"), QStringLiteral("Борисов")}));
        QVERIFY(!QFile::exists(f->pdf)); // the fixed layouts printed nothing
        const auto log = f->stored(Schema::printDay(), {"Razmer"});
        QCOMPARE(log.size(), 2);
        for (const QVariantMap& row : log)
            QCOMPARE(row["Razmer"].toString(), QStringLiteral("FR"));
    }

    void nothingMarked_beforeOrAfterTheDialog_data()
    {
        // false leaves nothing marked before the dialog; true marks one recipient, and the grid
        // click then unticks it.
        QTest::addColumn<bool>("markOne");
        QTest::newRow("before the dialog") << false;
        QTest::newRow("unticked in the dialog") << true;
    }
    void nothingMarked_beforeOrAfterTheDialog()
    {
        QFETCH(bool, markOne);
        f->addMarked(QStringLiteral("Андреев"), markOne ? QStringLiteral("MetPrint") : QString());
        f->prompter.setDefaultAnswer(true);
        f->runPrint([](QDialog* d) {
            auto* dialog = static_cast<TFormVibor*>(d);
            QTest::mouseClick(dialog->recipientGrid()->viewport(), Qt::LeftButton, {},
                              dialog->recipientGrid()->cellRect(0, 0).center());
            PrintRunFixture::click(d, "sBitBtnPrint");
        });

        // The dialog is only reached when something was marked; in both rows the same message is
        // expected, with no question and no log.
        QCOMPARE(f->driver.seen() != nullptr, markOne);
        QCOMPARE(f->prompter.texts(Kind::Information),
                 QStringList{PrintRun::nothingMarkedMessage()});
        QVERIFY(f->prompter.texts(Kind::Confirm).isEmpty());
        QVERIFY(f->stored(Schema::printDay(), {"Kod"}).isEmpty());
        QVERIFY(!f->klient().filtered());
        QVERIFY(f->klient().filter().isEmpty());
    }

    void closeBoxAfterPreview_printsNothing()
    {
        f->addMarked(QStringLiteral("Андреев"), QStringLiteral("MetPrint"));
        f->prompter.setDefaultAnswer(true);
        bool previewed = false;
        // The choice dialog is closed by its close box after a preview, so nothing may be printed,
        // asked or logged, and the dialog's Tag stays 0.
        f->runPrint([&](QDialog* d) {
            ModalDriver preview;
            // The nested driver is armed before the click that opens the preview. It records
            // whether the modal is a ReportPreviewDialog and closes it so the click can return.
            preview.onNextModal(
                [&](QDialog* p) {
                    previewed = qobject_cast<ReportPreviewDialog*>(p) != nullptr;
                    p->close();
                },
                d);
            PrintRunFixture::click(d, "sBitBtnPreview");
            d->close();
        });

        QVERIFY(previewed);
        QCOMPARE(f->dialog.Tag(), 0);
        QVERIFY(f->prompter.shown().isEmpty());
        QVERIFY(!QFile::exists(f->pdf));
        QVERIFY(f->stored(Schema::printDay(), {"Kod"}).isEmpty());
        QVERIFY(!f->klient().filtered());
    }

    // The logo path points to a file that does not exist. The run must show one error naming it
    // and print and log nothing. It must still leave the list narrowed to the marked recipient and
    // the tag back at 0.
    void logoThatCannotBeLoaded_stopsBeforePrintingOrLogging()
    {
        Cursor& myData = *f->tdm().MyData();
        myData.edit();
        myData.setValue(QStringLiteral("logofile"),
                        QString(f->base.baseFolder() + "/нет-такого.bmp"));
        myData.post();
        f->addMarked(QStringLiteral("Андреев"), QStringLiteral("MetPrint"));
        f->addMarked(QStringLiteral("Борисов"), QString());
        f->tdm().setTag(1);
        f->prompter.setDefaultAnswer(true);
        f->runPrint([](QDialog* d) { PrintRunFixture::click(d, "sBitBtnPrint"); });

        const QStringList errors = f->prompter.texts(Kind::Error);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].contains(QStringLiteral("нет-такого.bmp")), qPrintable(errors[0]));
        QVERIFY(!QFile::exists(f->pdf));
        QVERIFY(f->stored(Schema::printDay(), {"Kod"}).isEmpty());
        QVERIFY(f->klient().filtered());
        QCOMPARE(namesInView(f->klient()), QStringList{QStringLiteral("Андреев")});
        QCOMPARE(f->tdm().Tag(), 0);
    }

    // Form 119 is made to fail. The register prints first, then the failing blanks, and one error
    // stops the run with every mark still set.
    void failingForm_stopsTheRun_marksKept()
    {
        f->addMarked(QStringLiteral("Заказов"), QStringLiteral("MetZakaz"), true);
        f->addMarked(QStringLiteral("Ценнов"), QStringLiteral("MetOpis"));
        f->forms.failing = QStringLiteral("119");
        f->prompter.setDefaultAnswer(true);
        f->runPrint([](QDialog* d) { PrintRunFixture::click(d, "sBitBtnPrint"); });

        QCOMPARE(f->prompter.texts(Kind::Error),
                 QStringList{QStringLiteral("Принтер недоступен.")});
        QCOMPARE(f->forms.printed.size(), 2); // the register, then the failed blanks
        QCOMPARE(f->storedMarks(QStringLiteral("Заказов")),
                 (QStringList{kFalse, kTrue, kFalse, kTrue}));
        QCOMPARE(f->storedMarks(QStringLiteral("Ценнов"))[2], kTrue);
    }

private:
    // Rebuilt in init and destroyed in cleanup, so each test has its own fixture.
    std::unique_ptr<PrintRunFixture> f;
};

// Creates the application and runs every private slot as a test; the moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestPrintRun)
#include "tst_printrun.moc"
