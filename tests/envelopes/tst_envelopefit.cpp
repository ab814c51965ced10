/*
 * Checks the fit check that runs before envelopes print, on the C6 layout with the real fonts
 * loaded. Each test builds a new PrintRunFixture in init and drops it in cleanup, so rows added by
 * one test never reach the next. The recipients from addC6Cases give three problems in a fixed
 * order, kC6Problems. The layout's checkFit result, the scripted chooser, the real dialog's list
 * and the batch warnings are each compared against that list. The user's answer is scripted
 * through the fixture's fit chooser or given by clicking the real FitCheckDialog, and the outcome
 * is read from stored print-day rows and from the PDF's words.
 */
#include "printrunfixture.h"

#include "envelopes/envelopebatchexport.h"
#include "envelopes/tformview.h"
#include "envelopes/tformviewc5.h"
#include "printing/fitcheckdialog.h"
#include "report/fitproblems.h"
#include "tests/support/batchrun.h"
#include "tests/support/pdfwords.h"

#include <QFontDatabase>
#include <QHeaderView>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

using Kind = ScriptedPrompter::Kind;
using Decision = FitCheckDialog::Decision;

namespace {

// Too long for the two lines of 14 pt the box holds; three smaller lines take it whole.
const QString kLongName = QStringLiteral("Обществу с ограниченной ответственностью «Северо-Запад»");
// Too long for the C6 address box: kC6Problems expects «не помещается адрес» for Сидорову, the
// only recipient given this address.
const QString kLongAddress = QStringLiteral(
    "Москва, улица Большая Полянка, дом 42, строение 1, подъезд 3, этаж 5, офис 512, "
    "отдел закупок и снабжения, для передачи главному бухгалтеру");
// On C6 the sender's name runs from 21.9 mm to the right; the category line starts at 75.1 mm.
const QString kLongSender = QStringLiteral("ООО «Ромашка и партнёры»");

// Recipients of the C6 cases: a registered one under the sender's name, a simple one (no
// category line to cover), one with a long name, one with a long address.
void addC6Cases(Cursor& klient)
{
    // Иванову is the only row with MetZakaz set, so his envelope is the only one with a category
    // line that the long sender name can cover.
    addTestRecipient(klient, QStringLiteral("Иванову"),
                     {{"IndexPost", "101000"}, {"Adres", "Москва"}, {"MetZakaz", "True"}});
    addTestRecipient(klient, QStringLiteral("Петрову"),
                     {{"IndexPost", "101000"}, {"Adres", "Москва"}, {"MetPrint", "True"}});
    addTestRecipient(klient, kLongName,
                     {{"IndexPost", "190000"}, {"Adres", "Санкт-Петербург"}, {"MetPrint", "True"}});
    addTestRecipient(klient, QStringLiteral("Сидорову"),
                     {{"IndexPost", "630000"}, {"Adres", kLongAddress}, {"MetPrint", "True"}});
    // With this filter on, the four rows still give four pages, as
    // printSmaller_shrinksWhatDoesNotFit expects. The dialog-driven tests clear the filter again
    // after calling this.
    klient.setFilter(PrintRun::envelopeFilter());
    klient.setFiltered(true);
}

// Turns each problem into its display string, in list order, so tests can compare whole lists,
// order included, with kC6Problems.
QStringList described(const FitProblems& problems)
{
    QStringList lines;
    for (const FitProblem& problem : problems.list())
        lines << FitProblems::describe(problem);
    return lines;
}

// Expected in this order: Иванову, then the long name, then Сидорову. Петрову has no entry: he has
// no category line, and his name and address are short.
const QStringList kC6Problems{
    QStringLiteral("Получатель «Иванову» (101000): имя отправителя закрывает «заказное»"),
    QStringLiteral("Получатель «%1» (190000): не помещается имя").arg(kLongName),
    QStringLiteral("Получатель «Сидорову» (630000): не помещается адрес"),
};

} // namespace

// The fit check before envelopes print, on the C6 layout with the real fonts: what it finds,
// what the user's three answers do, and the batch mode's warnings.
class TestEnvelopeFit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Registers the font at ZIPCODE_FONT_PATH once, before any envelope is laid out, so text is
    // measured with it.
    void initTestCase() { QFontDatabase::addApplicationFont(QStringLiteral(ZIPCODE_FONT_PATH)); }
    void init()
    {
        // A new fixture for every test. QVERIFY2 stops the test with the fixture's own error text
        // if the base could not be set up.
        f = std::make_unique<PrintRunFixture>();
        QVERIFY2(f->base.isValid(), qPrintable(f->base.error()));
    }
    // Releasing the fixture after each test keeps each test's base apart.
    void cleanup() { f.reset(); }

    void c6LongNameAndLongSender_areFound()
    {
        f->base.addSender(kLongSender, true);
        addC6Cases(f->klient());
        TFormView c6;
        QString error;
        EnvelopeChoice choice;
        // The choice is read by prepare, so each change to it below is followed by a new prepare
        // before checkFit runs.
        QVERIFY(c6.prepare(choice, f->base.baseFolder(), QString(), &error));
        QCOMPARE(described(c6.checkFit(f->klient(), *f->tdm().MyData())), kC6Problems);

        // Hidden texts are not checked.
        choice.komu = true;
        // Hiding the recipient's texts (komu) leaves only the sender-over-category problem,
        // because that one involves no recipient text.
        QVERIFY(c6.prepare(choice, f->base.baseFolder(), QString(), &error));
        QCOMPARE(described(c6.checkFit(f->klient(), *f->tdm().MyData())),
                 QStringList{kC6Problems[0]});
        choice.komu = false;
        // Hiding the sender instead drops that first problem and keeps the two recipient problems,
        // kC6Problems.mid(1).
        choice.otkogo = true;
        QVERIFY(c6.prepare(choice, f->base.baseFolder(), QString(), &error));
        QCOMPARE(described(c6.checkFit(f->klient(), *f->tdm().MyData())), kC6Problems.mid(1));

        // A short sender covers nothing; on C5 the long one starts lower and fits.
        TFormViewC5 c5;
        choice.otkogo = false;
        QVERIFY(c5.prepare(choice, f->base.baseFolder(), QString(), &error));
        const QStringList onC5 = described(c5.checkFit(f->klient(), *f->tdm().MyData()));
        // Only the absence of the sender problem is checked on C5. On failure the message lists
        // everything C5 found.
        QVERIFY2(!onC5.contains(kC6Problems[0]), qPrintable(onC5.join('\n')));
    }

    void printSmaller_shrinksWhatDoesNotFit_andNothingElse()
    {
        f->base.addSender(kLongSender, true);
        addC6Cases(f->klient());
        TFormView c6;
        QString error;
        EnvelopeChoice choice;
        QVERIFY(c6.prepare(choice, f->base.baseFolder(), QString(), &error));
        // Built without shrinkToFit, as the baseline that each page of the smaller document is
        // compared with.
        const ReportDocument asIs = c6.document(f->klient(), *f->tdm().MyData());
        choice.shrinkToFit = true;
        QVERIFY(c6.prepare(choice, f->base.baseFolder(), QString(), &error));
        const ReportDocument smaller = c6.document(f->klient(), *f->tdm().MyData());
        // One page per recipient.
        QCOMPARE(smaller.pages.size(), 4);

        // Pages in name order: Иванову, the long name, Петрову, Сидорову.
        const DrawOp* longName = smaller.pages[1].find(QStringLiteral("R2"));
        QCOMPARE(longName->lines.join(QLatin1Char(' ')), kLongName);
        // Smaller than 14 pt but not under 9.8 pt, which is 70% of 14.
        QVERIFY(longName->font.pointSizeF() < 14 && longName->font.pointSizeF() >= 14 * 0.7);
        // Without the option, the name box shows less than the whole name.
        QVERIFY(asIs.pages[1].find(QStringLiteral("R2"))->lines.join(' ') != kLongName);

        // The sender's name shrinks where it would hide "заказное", and only there.
        const DrawOp* sender = smaller.pages[0].find(QStringLiteral("S2"));
        const DrawOp* category = smaller.pages[0].find(QStringLiteral("K1"));
        QCOMPARE(category->text(), QStringLiteral(" заказное"));
        QVERIFY(sender->font.pointSizeF() < 14);
        // The shrunk sender name must end before the category line starts, with 1.5 mm of slack.
        // On failure its right edge is printed.
        QVERIFY2(sender->rect.right() < category->rect.left() + 1.5,
                 qPrintable(QString::number(sender->rect.right())));
        // Page 2 is Петрову's, which has no category line, so his sender name keeps 14 pt.
        QCOMPARE(smaller.pages[2].find(QStringLiteral("S2"))->font.pointSizeF(), 14.0);

        // Whatever fits prints exactly as without the option.
        for (int page = 0; page < 4; ++page) {
            for (const DrawOp& op : asIs.pages[page].ops) {
                const DrawOp* other = smaller.pages[page].find(op.element);
                // Exactly three elements may differ: the long name on page 1, the sender name on
                // page 0 and the long address R6 on page 3.
                const bool shrunk = (page == 1 && op.element == QLatin1String("R2")) ||
                                    (page == 0 && op.element == QLatin1String("S2")) ||
                                    (page == 3 && op.element == QLatin1String("R6"));
                if (shrunk)
                    continue;
                // Every other element must keep its rect, its wrapped lines and its font.
                QVERIFY2(other->rect == op.rect && other->lines == op.lines &&
                             other->font == op.font,
                         qPrintable(QStringLiteral("page %1 %2").arg(page).arg(op.element)));
            }
        }
    }

    void goBack_keepsTheEnvelopeDialogOpen()
    {
        f->base.addSender(kLongSender, true);
        addC6Cases(f->klient());
        f->klient().setFilter(QString());
        f->klient().setFiltered(false);
        QStringList asked;
        // The scripted chooser records the printout name and then the problems, and answers
        // GoBack.
        f->output.setFitChooser(
            [&](const FitProblems& problems, const QString& printout, QWidget*) {
                asked << printout;
                asked << described(problems);
                return Decision::GoBack;
            });
        // Every prompt would be answered yes, so an empty Confirm list below shows that the run
        // ended at the fit check and not at a refused prompt.
        f->prompter.setDefaultAnswer(true);
        bool stayed = false;
        f->runPrint([&](QDialog* d) {
            d->findChild<QRadioButton*>(QStringLiteral("sRadioButtonC6"))->click();
            PrintRunFixture::click(d, "sBitBtnPrint");
            // Read inside the callback while the dialog still runs: it must still be visible, with
            // Tag still 0.
            stayed = d->isVisible() && f->dialog.Tag() == 0;
        });
        QVERIFY(stayed);
        // The chooser gets the printout name «конвертах C6», followed by the three problems in
        // order.
        QCOMPARE(asked, QStringList{QStringLiteral("конвертах C6")} + kC6Problems);
        QVERIFY(f->prompter.texts(Kind::Confirm).isEmpty()); // the run stopped at the dialog
        // Going back writes nothing to the print-day table.
        QCOMPARE(f->stored(Schema::printDay(), {"Kod"}).size(), 0);
    }

    void printSmaller_theWholeLongNameIsPrinted()
    {
        f->base.addSender(QStringLiteral("Ромашка"), true);
        addTestRecipient(f->klient(), kLongName,
                         {{"IndexPost", "190000"}, {"Adres", "Псков"}, {"MetPrint", "True"}});
        // The same one-recipient print runs twice, first as is and then smaller. Each run stores
        // one print-day row, which gives the count of 2 after the loop.
        for (Decision decision : {Decision::PrintAsIs, Decision::PrintSmaller}) {
            int asked = 0;
            f->output.setFitChooser([&](const FitProblems&, const QString&, QWidget*) {
                ++asked;
                return decision;
            });
            f->prompter.setDefaultAnswer(true);
            f->runPrint([](QDialog* d) {
                d->findChild<QRadioButton*>(QStringLiteral("sRadioButtonC6"))->click();
                PrintRunFixture::click(d, "sBitBtnPrint");
            });
            // The chooser is asked exactly once per run.
            QCOMPARE(asked, 1);
            QList<QSizeF> pages;
            const QList<PdfWord> words = pdfWords(f->pdf, &pages);
            // No page sizes come back when pdftotext cannot run. The test is then skipped rather
            // than failed.
            if (pages.isEmpty())
                QSKIP("pdftotext is not available");
            // One recipient, one page.
            QCOMPARE(pages.size(), 1);
            // The name's last word is on the envelope only when printed smaller.
            QCOMPARE(bool(findWord(words, QStringLiteral("«Северо-Запад»"), 0)),
                     decision == Decision::PrintSmaller);
        }
        // The next showing of the dialog starts without the smaller texts.
        QCOMPARE(f->stored(Schema::printDay(), {"Kod"}).size(), 2);
        // A third showing answers GoBack. Its callback checks that the dialog starts with
        // shrinkToFit off, even though the last run printed smaller.
        f->output.setFitChooser(
            [](const FitProblems&, const QString&, QWidget*) { return Decision::GoBack; });
        f->runPrint([&](QDialog*) { QVERIFY(!f->choice.shrinkToFit); });
    }

    void theRealDialog_listsThemAndPrintsAsIs()
    {
        f->base.addSender(kLongSender, true);
        addC6Cases(f->klient());
        f->klient().setFilter(QString());
        f->klient().setFiltered(false);
        f->prompter.setDefaultAnswer(true);
        // A second driver for the fit-check dialog, which opens as a modal over the envelope
        // dialog.
        ModalDriver inner;
        QStringList listed;
        f->runPrint([&](QDialog* d) {
            d->findChild<QRadioButton*>(QStringLiteral("sRadioButtonC6"))->click();
            // Armed before the print click, because the check dialog is modal and runs inside that
            // click.
            inner.onNextModal(
                [&](QDialog* check) {
                    auto* list = check->findChild<QTreeWidget*>(QStringLiteral("listProblems"));
                    // Column 0 of each row is collected. The null check on list means a missing
                    // list shows up as a mismatch, not a crash.
                    for (int i = 0; list && i < list->topLevelItemCount(); ++i)
                        listed << list->topLevelItem(i)->text(0);
                    PrintRunFixture::click(check, "buttonAsIs");
                },
                d);
            PrintRunFixture::click(d, "sBitBtnPrint");
        });
        // Петрову is absent: only recipients with a problem are listed.
        QCOMPARE(listed, (QStringList{"Иванову", kLongName, "Сидорову"}));
        // Printing as is stores four print-day rows, one per recipient.
        QCOMPARE(f->stored(Schema::printDay(), {"Kod"}).size(), 4);
    }

    void dialog_aLongNameLeavesTheIndexAndTheReasonInView()
    {
        FitProblems problems;
        const QString reason = QStringLiteral("не помещается имя");
        // Fifty repetitions make a name far wider than any window.
        const QString longName =
            QStringLiteral("Обществу с ограниченной ответственностью ").repeated(50);
        // Two problems for the same long name and one for a short name, so both long and short
        // rows are measured.
        problems.add(false, 1, longName, QStringLiteral("190000"), reason);
        problems.add(false, 1, longName, QStringLiteral("190000"),
                     QStringLiteral("не помещается адрес"));
        problems.add(false, 2, QStringLiteral("Петрову"), QStringLiteral("101000"), reason);
        FitCheckDialog dialog(problems, QStringLiteral("конвертах C6"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto* list = dialog.findChild<QTreeWidget*>(QStringLiteral("listProblems"));
        const QHeaderView* header = list->header();
        const int room = list->viewport()->width();
        const QFontMetrics metrics(list->font());
        // Columns 1 and 2 must show their whole text in every row and lie wholly inside the
        // viewport.
        for (int column : {1, 2}) {
            for (int row = 0; row < list->topLevelItemCount(); ++row) {
                const QString text = list->topLevelItem(row)->text(column);
                QVERIFY2(header->sectionSize(column) >= metrics.horizontalAdvance(text),
                         qPrintable(text));
            }
            QVERIFY(header->sectionViewportPosition(column) >= 0);
            QVERIFY2(header->sectionViewportPosition(column) + header->sectionSize(column) <= room,
                     qPrintable(QString::number(column)));
        }
        // The name is cut to the room left; its hint tells more of it.
        QVERIFY(header->sectionSize(0) < metrics.horizontalAdvance(longName));
        // Column 0 gets what is left: narrower than the long name, but wider than 100 px.
        QVERIFY(header->sectionSize(0) > 100);
        // The tooltip starts with at least the first 100 characters of the name.
        QVERIFY(list->topLevelItem(0)->toolTip(0).startsWith(longName.left(100)));
    }

    void batchMode_warnsOncePerAffectedRecipient()
    {
        EnvelopeFixture base;
        QVERIFY2(base.isValid(), qPrintable(base.error()));
        base.addSender(kLongSender, true);
        // Rows go straight into the base's Klient cursor. The base is closed before runBatchIn
        // opens the same folder.
        addC6Cases(*base.tdm().Klient());
        base.close();
        const QString pdf = base.baseFolder() + QStringLiteral("/batch.pdf");
        const BatchResult result =
            runBatchIn(base.baseFolder(), {QStringLiteral("--export-envelopes"),
                                           QStringLiteral("C6"), QStringLiteral("--output"), pdf});
        // Exit code 0: the warnings do not fail the export.
        QCOMPARE(result.code, 0);
        QStringList expected;
        for (const QString& problem : kC6Problems)
            expected << QStringLiteral("Предупреждение (конверты C6): ") + problem;
        // Each problem appears on stderr exactly once, after the prefix «Предупреждение (конверты
        // C6): », in kC6Problems order, with no other non-empty line.
        QCOMPARE(result.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts), expected);
        // The PDF is still written.
        QVERIFY(QFile::exists(pdf));
    }

private:
    // Rebuilt by init for each test function and released by cleanup.
    std::unique_ptr<PrintRunFixture> f;
};

// QTEST_MAIN supplies main and the application object that the dialog tests need.
QTEST_MAIN(TestEnvelopeFit)
#include "tst_envelopefit.moc"
