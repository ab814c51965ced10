/*
 * Drives two full print runs through a private CUPS scheduler and checks the PDF its queue writes.
 * initTestCase starts the scheduler once and points libcups at its socket, so both tests print to
 * the same queue, output file and error log, and cleanupTestCase stops it. Each test prints
 * through a PrintRunFixture and waits for "Job completed." in the log. It then compares word boxes
 * from the queue's PDF with a reference PDF drawn directly from the same C5 layout. The second
 * test first prints and saves a calibration and expects the next envelope moved by it.
 */
#include "printrunfixture.h"
#include "privatecups.h"
#include "tests/support/pdfwords.h"

#include "envelopes/envelopelayout.h"
#include "printing/printercalibrations.h"
#include "report/reportpainter.h"

#include <QDoubleSpinBox>
#include <QFontDatabase>
#include <QPrinter>
#include <QTest>

namespace {

// Only standard output is returned; if pdfinfo cannot start or fails, the result is empty and the
// caller's "Pages" check fails with an empty message.
QString pdfInfo(const QString& fileName)
{
    QProcess pdfinfo;
    pdfinfo.start(QStringLiteral("pdfinfo"), {fileName});
    pdfinfo.waitForFinished(60000);
    return QString::fromUtf8(pdfinfo.readAllStandardOutput());
}

} // namespace

// Real printing: three C5 envelopes go through the print run to a queue of a private CUPS
// scheduler whose paper has non-zero margins; the PDF the queue wrote must hold three
// envelope pages with every element where it lies on the envelope, measured from the edge
// of the paper, not shifted by the printer's margins.
class TestCupsPrint : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QFontDatabase::addApplicationFont(QStringLiteral(ZIPCODE_FONT_PATH));
        // QSKIP in initTestCase skips every test of the class, since none can run without the
        // scheduler.
        if (!QFileInfo::exists(PrivateCups::daemon()))
            QSKIP("cupsd is not installed (Debian package cups)");
        QString error;
        QVERIFY2(cups.start(&error), qPrintable(error));
        // libcups reads this at its first use: the program sees only the private scheduler.
        qputenv("CUPS_SERVER", cups.socket().toLocal8Bit());
        // The second condition ends the wait early when cupsd exits, for example on a bad
        // configuration, so the next check reports its output and error log instead of waiting the
        // full 30 s.
        QTRY_VERIFY2_WITH_TIMEOUT(cups.listening() || !cups.running(),
                                  qPrintable(cups.processOutput()), 30000);
        QVERIFY2(cups.running(), qPrintable(cups.processOutput() + cups.log()));
    }
    void cleanupTestCase()
    {
        // stop sends SIGTERM and falls back to a kill after 10 s, so the scheduler is gone before
        // the temporary folder is removed.
        cups.stop();
        QVERIFY(!cups.running());
    }

    void threeC5Envelopes_printedFromThePaperEdge()
    {
        PrintRunFixture f;
        QVERIFY2(f.base.isValid(), qPrintable(f.base.error()));
        QVERIFY(ApplicationPrinter::printerInstalled());
        // The queue is chosen by its name, the same name the private scheduler's printers.conf
        // declares.
        QVERIFY(f.printer.usePrinter(PrivateCups::queue()));
        // One sender marked as the default, then three recipients marked in the MetPrint column,
        // one envelope each.
        f.base.addSender(QStringLiteral("Ромашка"), true);
        const QStringList names{"Андрееву", "Борисову", "Васильеву"};
        for (const QString& name : names)
            f.addMarked(name, QStringLiteral("MetPrint"));
        // Every question is answered yes, so a confirmation prompt cannot stop the run before the
        // job is sent.
        f.prompter.setDefaultAnswer(true);
        f.runPrint([](QDialog* d) { PrintRunFixture::click(d, "sBitBtnPrint"); });
        QVERIFY2(f.prompter.texts(ScriptedPrompter::Kind::Error).isEmpty(),
                 qPrintable(f.prompter.texts(ScriptedPrompter::Kind::Error).join('\n')));
        // One print-day row per envelope confirms the run logged all three.
        QCOMPARE(f.stored(Schema::printDay(), {"Kod"}).size(), 3);

        // On timeout, the last 2000 characters of the error log become the failure message.
        QTRY_VERIFY2_WITH_TIMEOUT(cups.jobCompleted(), qPrintable(cups.log().right(2000)), 60000);
        const QString info = pdfInfo(cups.output());
        // Three pages in the one output file means the envelopes went out together, not as
        // separate jobs.
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n"))),
                 qPrintable(info));

        // What the same envelopes look like written straight to a file, for comparison.
        const QString reference = f.base.baseFolder() + QStringLiteral("/reference.pdf");
        // The reference uses the same layout, the print run's recipient filter and the current
        // sender, but is written to a file with no printer margins.
        EnvelopeLayout& c5 = f.output.layout(EnvelopeType::C5);
        f.klient().setFilter(PrintRun::envelopeFilter());
        f.klient().setFiltered(true);
        QString error;
        QVERIFY2(
            ReportPainter::writePdf(c5.document(f.klient(), *f.tdm().MyData()), reference, &error),
            qPrintable(error));

        QList<QSizeF> pages, referencePages;
        const QList<PdfWord> printed = pdfWords(cups.output(), &pages);
        const QList<PdfWord> expected = pdfWords(reference, &referencePages);
        QCOMPARE(pages.size(), 3);
        for (const QSizeF& size : pages) {
            // A C5 envelope in landscape is 229 × 162 mm; every printed page must match within
            // half a millimetre.
            QVERIFY2(qAbs(size.width() - 229) < 0.5 && qAbs(size.height() - 162) < 0.5,
                     qPrintable(QStringLiteral("%1 x %2 mm").arg(size.width()).arg(size.height())));
        }
        for (int page = 0; page < 3; ++page) {
            // Names are checked in the order they were added; findWord returns null when the word
            // is absent, so this guards the dereference below.
            QVERIFY2(findWord(printed, names[page], page), qPrintable(names[page]));
            // The recipient's name box starts at 121.4, 99.7 mm on a C5 envelope.
            const QRectF name = findWord(printed, names[page], page)->mm;
            // The PPD's margins are 18 pt = 6.35 mm and 36 pt = 12.7 mm, so a page shifted by
            // either would land far outside the 1.5 mm allowed here.
            QVERIFY2(qAbs(name.left() - 121.4) < 1.5 && qAbs(name.top() - 99.7) < 1.5,
                     qPrintable(QStringLiteral("%1 at %2, %3 mm")
                                    .arg(names[page])
                                    .arg(name.left())
                                    .arg(name.top())));
            // Against the reference the tolerance is 0.3 mm, since both files draw the same words
            // with the same fonts.
            for (const char* word : {"Кому", "Куда", "Ромашка", "Откуда"}) {
                const PdfWord* got = findWord(printed, QString::fromUtf8(word), page);
                const PdfWord* want = findWord(expected, QString::fromUtf8(word), page);
                QVERIFY2(got && want, word);
                QVERIFY2(qAbs(got->mm.left() - want->mm.left()) < 0.3 &&
                             qAbs(got->mm.top() - want->mm.top()) < 0.3,
                         qPrintable(QStringLiteral("%1: printed at %2, %3 mm, drawn at %4, %5 mm")
                                        .arg(QString::fromUtf8(word))
                                        .arg(got->mm.left())
                                        .arg(got->mm.top())
                                        .arg(want->mm.left())
                                        .arg(want->mm.top())));
            }
        }
    }

    // The calibration dialog, reached from the envelope type dialog, prints its page on the
    // queue and stores what was measured; the next envelopes on that queue land corrected.
    void calibratedQueue_movesTheNextEnvelopes()
    {
        PrintRunFixture f;
        QVERIFY2(f.base.isValid(), qPrintable(f.base.error()));
        QVERIFY(f.printer.usePrinter(PrivateCups::queue()));
        // The calibration file lies in the fixture's folder; the dialog's save goes there and is
        // read back below.
        const QString ini = f.base.baseFolder() + QStringLiteral("/marvento.ini");
        f.printer.setCalibrationFile(ini);
        f.base.addSender(QStringLiteral("Ромашка"), true);
        f.addMarked(QStringLiteral("Андрееву"), QStringLiteral("MetPrint"));
        // Snapshot of the log: the earlier test's completed job is already counted, so only a
        // higher count proves this test's calibration page printed.
        const QString before = cups.log();

        // Measured on the page: the cross 2.5 mm right of and 1.5 mm above where it belongs,
        // the horizontal scale (180 mm on C5) a millimetre long.
        ModalDriver inner;
        // Set inside the inner handler and checked after exec, so a different dialog opening
        // instead fails the test.
        bool calibrationShown = false;
        // The outer handler takes the envelope type dialog. It arms the inner driver before
        // clicking, because the click opens the calibration dialog modally and returns only once
        // it closes.
        f.driver.onNextModal([&](QDialog* vibor) {
            inner.onNextModal(
                [&](QDialog* dialog) {
                    calibrationShown = dialog->objectName() == QLatin1String("CalibrationDialog");
                    // The page is printed first, then the measured values are entered and saved.
                    PrintRunFixture::click(dialog, "buttonPrintPage");
                    dialog->findChild<QDoubleSpinBox*>(QStringLiteral("spinCrossX"))
                        ->setValue(22.5);
                    dialog->findChild<QDoubleSpinBox*>(QStringLiteral("spinCrossY"))
                        ->setValue(18.5);
                    dialog->findChild<QDoubleSpinBox*>(QStringLiteral("spinScaleX"))->setValue(181);
                    PrintRunFixture::click(dialog, "buttonSave");
                },
                vibor);
            PrintRunFixture::click(vibor, "sBitBtnCalibration");
        });
        f.dialog.exec();
        // Disarming keeps a leftover handler from catching a modal dialog opened later by
        // runPrint.
        f.driver.disarm();
        QVERIFY(calibrationShown);
        QVERIFY2(f.prompter.texts(ScriptedPrompter::Kind::Error).isEmpty(),
                 qPrintable(f.prompter.texts(ScriptedPrompter::Kind::Error).join('\n')));
        const PageCalibration stored = PrinterCalibrations(ini).forPrinter(PrivateCups::queue());
        // The scale is nominal over measured, 180 / 181 ≈ 0.99448; scaleY stays 1 because no
        // vertical scale was entered.
        QVERIFY(qAbs(stored.scaleX - 180.0 / 181) < 1e-5 && stored.scaleY == 1);
        // The cross was found 1.5 mm above its place, and the stored vertical offset is that 1.5
        // mm.
        QVERIFY(qAbs(stored.offsetY - 1.5) < 0.01);
        // The printer holds the saved calibration, so the next run uses it.
        QCOMPARE(f.printer.calibration(), stored);
        // The calibration page went to the queue.
        QTRY_VERIFY_WITH_TIMEOUT(cups.log().count(QStringLiteral("Job completed.")) >
                                     before.count(QStringLiteral("Job completed.")),
                                 60000);

        // Count taken after the calibration job so the wait below sees only the envelope job.
        const int jobs = cups.log().count(QStringLiteral("Job completed."));
        f.prompter.setDefaultAnswer(true);
        f.runPrint([](QDialog* d) { PrintRunFixture::click(d, "sBitBtnPrint"); });
        QTRY_VERIFY_WITH_TIMEOUT(cups.log().count(QStringLiteral("Job completed.")) > jobs, 60000);

        const QString reference = f.base.baseFolder() + QStringLiteral("/reference.pdf");
        EnvelopeLayout& c5 = f.output.layout(EnvelopeType::C5);
        f.klient().setFilter(PrintRun::envelopeFilter());
        f.klient().setFiltered(true);
        QString error;
        QVERIFY2(
            ReportPainter::writePdf(c5.document(f.klient(), *f.tdm().MyData()), reference, &error),
            qPrintable(error));
        QList<QSizeF> pages, referencePages;
        const QList<PdfWord> printed = pdfWords(cups.output(), &pages);
        const QList<PdfWord> expected = pdfWords(reference, &referencePages);
        // Each word's expected place is its uncalibrated reference position passed through the
        // stored calibration's map, within 0.3 mm.
        for (const char* word : {"Андрееву", "Кому", "Ромашка", "Откуда"}) {
            const PdfWord* got = findWord(printed, QString::fromUtf8(word), 0);
            const PdfWord* want = findWord(expected, QString::fromUtf8(word), 0);
            QVERIFY2(got && want, word);
            const QPointF moved = stored.map(want->mm.topLeft());
            QVERIFY2(qAbs(got->mm.left() - moved.x()) < 0.3 &&
                         qAbs(got->mm.top() - moved.y()) < 0.3,
                     qPrintable(QStringLiteral("%1: printed at %2, %3 mm, expected %4, %5 mm")
                                    .arg(QString::fromUtf8(word))
                                    .arg(got->mm.left())
                                    .arg(got->mm.top())
                                    .arg(moved.x())
                                    .arg(moved.y())));
        }
    }

private:
    PrivateCups cups;
};

QTEST_MAIN(TestCupsPrint)
#include "tst_cupsprint.moc"
