/*
 * Tests the fit check of the postal forms. Each form's checkFit walks the Klient and MyData
 * cursors and reports recipients, or a sender, whose name or address does not fit the form's
 * boxes, and FitProblems::describe turns each report into one line. PostFormPrinting hands the
 * problems to a chooser before printing, and batch export writes them to stderr as warnings while
 * still producing the PDF. init gives every test a fresh fixture: one sender and three recipients
 * marked for all forms, one ordinary, one with a long name and one with a long address.
 */
#include "postformfixture.h"

#include "postforms/postformbatchexport.h"
#include "postforms/postformprinting.h"
#include "postforms/tformopis.h"
#include "postforms/tformreestr.h"
#include "postforms/tformzakaz.h"
#include "printing/applicationprinter.h"
#include "printing/fitcheckdialog.h"
#include "report/fitproblems.h"
#include "tests/support/batchrun.h"
#include "tests/support/pdfwords.h"

#include <QFile>
#include <QTest>

using Decision = FitCheckDialog::Decision;

namespace {

const QString kLongName =
    QStringLiteral("Обществу с ограниченной ответственностью «Северо-Западная компания»");
const QString kLongAddress = QStringLiteral(
    "Москва, улица Большая Полянка, дом 42, строение 1, подъезд 3, этаж 5, офис 512, "
    "отдел закупок и снабжения, для передачи главному бухгалтеру лично в руки");

// One line per problem in list order, so the comparisons below also check the order.
QStringList described(const FitProblems& problems)
{
    QStringList lines;
    for (const FitProblem& problem : problems.list())
        lines << FitProblems::describe(problem);
    return lines;
}

} // namespace

// The fit check of the postal forms: what each form finds, the three answers when printing,
// and the batch mode's warnings.
class TestPostFormFit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<PostFormFixture>();
        QVERIFY2(f->isValid(), qPrintable(f->error()));
        f->addSender(QStringLiteral("Ромашка"), QStringLiteral("190000"), true);
        const QStringList all{"MetZakaz", "MetOpis", "MetUvedomlenie"};
        f->addRecipient(QStringLiteral("Андрееву"), QStringLiteral("101000"),
                        QStringLiteral("Москва"), all);
        f->addRecipient(kLongName, QStringLiteral("620000"), QStringLiteral("Екатеринбург"), all);
        f->addRecipient(QStringLiteral("Сидорову"), QStringLiteral("630000"), kLongAddress, all);
    }
    void cleanup() { f.reset(); }

    void eachFormFindsItsOwnBoxes()
    {
        Cursor& klient = *f->tdm().Klient();
        Cursor& myData = *f->tdm().MyData();
        // The sender cursor is placed on its record before checkFit reads from it.
        myData.first();
        const QString name = QStringLiteral("Получатель «%1» (620000): ").arg(kLongName);
        const QString address = QStringLiteral("Получатель «Сидорову» (630000): ");
        // The inventory's name box holds one line; the notification's a little more.
        TFormOpis opis;
        QCOMPARE(described(opis.checkFit(klient, myData)),
                 (QStringList{name + "не помещается имя", address + "не помещается адрес"}));
        TFormZakaz zakaz;
        QCOMPARE(described(zakaz.checkFit(klient, myData)),
                 (QStringList{name + "не помещается имя", address + "не помещается адрес"}));
        // The register's row holds name, address and index together.
        TFormReestr reestr;
        // For the register only the long address is reported; the long name alone still fits its
        // row.
        QCOMPARE(described(reestr.checkFit(klient, myData)),
                 (QStringList{address + "не помещаются имя и адрес"}));

        // A sender whose name is too long for the notification blank is listed once.
        myData.edit();
        myData.setValue(QStringLiteral("Name"), QString(kLongName + QStringLiteral(" и партнёры")));
        myData.post();
        const QStringList withSender = described(zakaz.checkFit(klient, myData));
        QCOMPARE(withSender.size(), 3);
        QVERIFY2(withSender.contains(QStringLiteral("Отправитель «%1 и партнёры» (190000): не "
                                                    "помещается имя")
                                         .arg(kLongName)),
                 qPrintable(withSender.join('\n')));
    }

    void printing_goBackAsIsAndSmaller()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("forms.pdf"));
        ApplicationPrinter printer;
        printer.setPdfOutput(pdf);
        TFormReestr reestr;
        TFormZakaz zakaz;
        TFormOpis opis;
        PostFormPrinting printing(reestr, zakaz, opis, f->tdm(), printer);
        f->tdm().MyData()->first();
        Cursor& klient = *f->tdm().Klient();
        // printInventory is called directly, so the test applies the inventory mark filter itself.
        klient.setFilter(QStringLiteral("MetOpis='True'"));
        klient.setFiltered(true);

        QStringList asked;
        Decision answer = Decision::GoBack;
        printing.setFitChooser([&](const FitProblems& problems, const QString& printout, QWidget*) {
            asked << printout + QStringLiteral(": ") + QString::number(problems.size());
            return answer;
        });
        QString error = QStringLiteral("stale");
        // Going back returns false with the error cleared and no file written. The chooser is
        // asked once, with the printout's name and the count of 2 problems.
        QVERIFY(!printing.printInventory(nullptr, &error));
        QVERIFY(error.isEmpty()); // going back is no failure
        QVERIFY(!QFile::exists(pdf));
        QCOMPARE(asked, QStringList{QStringLiteral("бланках описи (форма 107): 2")});

        // Each answer prints again into the same file, three pages for three recipients. The
        // closing PrintAsIs shows that the earlier PrintSmaller did not stick.
        for (Decision decision :
             {Decision::PrintAsIs, Decision::PrintSmaller, Decision::PrintAsIs}) {
            answer = decision;
            QVERIFY2(printing.printInventory(nullptr, &error), qPrintable(error));
            QList<QSizeF> pages;
            const QList<PdfWord> words = pdfWords(pdf, &pages);
            if (pages.isEmpty())
                QSKIP("pdftotext is not available");
            QCOMPARE(pages.size(), 3);
            // Both copies of the long name are whole only when printed smaller, and the
            // choice lasts for that one print.
            QCOMPARE(wordsOnPage(words, QStringLiteral("компания»"), 1).size(),
                     decision == Decision::PrintSmaller ? 2 : 0);
        }
    }

    void batchMode_warnsPerRecipient()
    {
        // The fixture's module is closed so the batch process can open the tables.
        f->close();
        const QString pdf = f->baseFolder() + QStringLiteral("/opis.pdf");
        const BatchResult result =
            runBatchIn(f->baseFolder(), {QStringLiteral("--export-form"), QStringLiteral("107"),
                                         QStringLiteral("--output"), pdf});
        QCOMPARE(result.code, 0);
        // Only the two recipient problems appear, each prefixed with the form number, and the run
        // still exits with 0 and writes the PDF.
        QCOMPARE(result.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                 (QStringList{
                     QStringLiteral("Предупреждение (форма 107): Получатель «%1» (620000): не "
                                    "помещается имя")
                         .arg(kLongName),
                     QStringLiteral("Предупреждение (форма 107): Получатель «Сидорову» (630000): "
                                    "не помещается адрес")}));
        QVERIFY(QFile::exists(pdf));
    }

private:
    // Recreated by init and destroyed by cleanup around every test function.
    std::unique_ptr<PostFormFixture> f;
};

QTEST_MAIN(TestPostFormFit)
#include "tst_postformfit.moc"
