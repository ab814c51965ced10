/*
 * Tests that ReportPainter paints a laid-out ReportDocument onto a QPainter and into PDF files,
 * and that ApplicationPrinter and ReportPreviewDialog print, preview and set up the printer.
 * sampleReport builds one detail band with an overlapping block, an opaque text box and a bar, so
 * that drawing order can be read back from pixel colours. The PDF checks call the external tools
 * pdftotext and pdftoppm and skip when those tools give nothing back. They also use pageContents,
 * which inflates the deflated streams that QPdfWriter writes so that clip operators can be
 * counted. The dialog tests reach modal dialogs through a zero-delay single-shot timer, which
 * fires once the dialog's own event loop is running.
 */
#include "listrowsource.h"
#include "printing/applicationprinter.h"
#include "printing/reportpreviewdialog.h"
#include "report/report.h"
#include "report/reportfont.h"
#include "report/reportlayouter.h"
#include "report/reportpainter.h"
#include "tests/support/pdfwords.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

ReportElement rectangle(const QString& name, const QRectF& rect, const QColor& fill)
{
    ReportElement element;
    element.name = name;
    element.kind = ReportElement::Kind::Rectangle;
    element.rect = rect;
    element.fill = fill;
    return element;
}

ReportElement text(const QString& name, const QRectF& rect, const QString& value)
{
    ReportElement element;
    element.name = name;
    element.kind = ReportElement::Kind::StaticText;
    element.rect = rect;
    element.text = value;
    element.font.family = QStringLiteral("Liberation Sans");
    element.font.points = 12;
    // Opaque text boxes fill their background, so an empty text box hides whatever was drawn
    // beneath it.
    element.opaque = true;
    return element;
}

// A 100 x 60 mm landscape sheet; one band at the 5 mm margins.
Report sampleReport()
{
    Report report(QStringLiteral("sample"));
    report.page().size = QSizeF(100, 60);
    report.page().orientation = QPageLayout::Landscape;
    report.setDetailSource(QStringLiteral("rows"));
    // The margins are not set here, so the band rests at the 5 mm margins. Its 50 mm height fills
    // the 60 - 10 mm printable height, which puts each row on a page of its own.
    ReportBand& band = report.addBand(ReportBand::Type::Detail, 50);
    // A black block, then an opaque text box over its left half, then a bar over that.
    band.elements.append(rectangle(QStringLiteral("block"), QRectF(0, 0, 40, 20), Qt::black));
    ReportElement name = text(QStringLiteral("name"), QRectF(0, 0, 20, 20), QString());
    name.kind = ReportElement::Kind::DataText;
    name.source = QStringLiteral("rows");
    name.field = QStringLiteral("Name");
    band.elements.append(name);
    band.elements.append(rectangle(QStringLiteral("bar"), QRectF(0, 10, 40, 1), Qt::black));
    return report;
}

// Runs pdftotext -bbox, which writes page and word boxes as XHTML to standard output. The function
// returns an empty string if the tool does not finish within 30 s, for example when it cannot be
// started, and callers take that as the tool being unavailable.
QString pdfText(const QString& fileName)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-bbox"), fileName, QStringLiteral("-")});
    if (!process.waitForFinished(30000))
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The drawing operators of each page of a PDF written by QPdfWriter, inflated.
QList<QByteArray> pageContents(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray pdf = file.readAll();
    QList<QByteArray> pages;
    qsizetype at = 0;
    // Each pass handles one "stream\n" … "endstream" pair, and at then points past its keyword.
    while ((at = pdf.indexOf("stream\n", at)) >= 0) {
        at += 7;
        const qsizetype end = pdf.indexOf("endstream", at);
        if (pdf.at(at) != 0x78) { // not deflated (a picture, a font)
            at = end + 9;
            continue;
        }
        // qUncompress wants the inflated size in front; an upper bound will do.
        QByteArray zlib = QByteArray::fromHex("00100000") + pdf.mid(at, end - at);
        // The line end before "endstream" is not part of the zlib data. Left in place, it would
        // trail the compressed bytes given to qUncompress.
        while (zlib.endsWith('\n') || zlib.endsWith('\r'))
            zlib.chop(1);
        const QByteArray inflated = qUncompress(zlib);
        // Only streams that contain rectangle, text-show or move-to operators are kept, so the
        // result holds the drawing stream of each page in file order.
        if (inflated.contains(" re\n") || inflated.contains(" Tj\n") || inflated.contains(" m\n"))
            pages.append(inflated);
        at = end + 9; // past "endstream"
    }
    return pages;
}

} // namespace

class TestReportOutput : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void paintingFollowsDrawingOrder();
    void pdfHasOnePagePerRow_withTextWhereLaidOut();
    void pdfLinesMetBefore_printAsOnTheirFirstPage();
    void pdfTextsAreCut_onlyWhereTheirInkLeavesTheBox();
    void pdfToUnwritablePlace_failsAndLeavesNoFile();
    void previewIsMaximisedAt100Percent_andPrintsToTheApplicationPrinter();
    void pdfFileIsAskedForEachPrint_andCancelPrintsNothing();
    void previewRunsModal_andReturnsWhenClosed();
    void printerSetupDialogWorksOnTheApplicationPrinter();
};

void TestReportOutput::paintingFollowsDrawingOrder()
{
    Report report = sampleReport();
    // The single row has an empty Name, so the text box draws only its opaque background.
    ListRowSource rows({{{QStringLiteral("Name"), QString()}}});
    const ReportDocument document =
        ReportLayouter().layout(report, {{QStringLiteral("rows"), &rows}});
    constexpr double dotsPerMm = 10;
    QImage image(1000, 600, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // A red pen and a green brush are set beforehand, so any pen or brush that paintPage left
    // changed on the painter would show in the checks below.
    const QPen pen(Qt::red, 3);
    painter.setPen(pen);
    painter.setBrush(Qt::green);
    ReportPainter::paintPage(painter, document.pages[0], dotsPerMm, dotsPerMm);
    // The caller's painter is as it was: painting keeps its own pens and brushes inside.
    QCOMPARE(painter.pen(), pen);
    QCOMPARE(painter.brush(), QBrush(Qt::green));
    painter.end();
    // Coordinates are page millimetres, margins included, and are truncated to whole pixels. The
    // block covers x 5–45 and y 5–25. The text box covers x 5–25. The bar at band y 10 covers page
    // y 15–16, so 15.5 falls inside it.
    const auto pixel = [&](double xMm, double yMm) {
        return image.pixelColor(int(xMm * dotsPerMm), int(yMm * dotsPerMm));
    };
    QCOMPARE(pixel(35, 8), QColor(Qt::black));    // block where nothing covers it
    QCOMPARE(pixel(15, 8), QColor(Qt::white));    // opaque empty text covers the block
    QCOMPARE(pixel(15, 15.5), QColor(Qt::black)); // the later bar shows across the text box
}

void TestReportOutput::pdfHasOnePagePerRow_withTextWhereLaidOut()
{
    Report report = sampleReport();
    // Two rows lay out as two pages, because each detail band fills a page.
    ListRowSource rows({{{QStringLiteral("Name"), QStringLiteral("Alpha")}},
                        {{QStringLiteral("Name"), QStringLiteral("Beta")}}});
    const ReportDocument document =
        ReportLayouter().layout(report, {{QStringLiteral("rows"), &rows}});
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("out.pdf"));
    QString error;
    QVERIFY2(ReportPainter::writePdf(document, file, &error), qPrintable(error));

    const QString bbox = pdfText(file);
    if (bbox.isEmpty())
        QSKIP("pdftotext is not available");
    static const QRegularExpression page(QStringLiteral("<page width=\"([\\d.]+)\" "
                                                        "height=\"([\\d.]+)\""));
    auto pages = page.globalMatch(bbox);
    int pageCount = 0;
    while (pages.hasNext()) {
        const auto match = pages.next();
        ++pageCount;
        // 100 x 60 mm in points.
        QVERIFY(qAbs(match.captured(1).toDouble() - 283.46) < 1);
        QVERIFY(qAbs(match.captured(2).toDouble() - 170.08) < 1);
    }
    QCOMPARE(pageCount, 2);
    // Only the first "Beta" word is matched. It lies on the second page, and pdftotext gives its
    // coordinates relative to that page, in points.
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"[\\d.]+\" yMax=\"[\\d.]+\">Beta<"));
    const auto match = word.match(bbox);
    QVERIFY2(match.hasMatch(), qPrintable(bbox));
    const double mmPerPt = 25.4 / 72;
    // x must lie within 0.5 mm of the 5 mm left margin. y is allowed 1.5 mm, because the top of
    // the word box need not match the top of the laid-out line.
    QVERIFY(qAbs(match.captured(1).toDouble() * mmPerPt - 5) < 0.5);
    QVERIFY(qAbs(match.captured(2).toDouble() * mmPerPt - 5) < 1.5);
}

void TestReportOutput::pdfLinesMetBefore_printAsOnTheirFirstPage()
{
    // The same words come back on later pages in other sizes, faces, alignments and places:
    // each page must print as it does when it is the only page of its file.
    const auto line = [](const QRectF& rect, double points, bool bold, Qt::Alignment alignment,
                         const QString& words) {
        // Each call builds a one-line DrawOp directly, skipping layout, with a fixed 6 mm line
        // height and black text.
        DrawOp op;
        op.rect = rect;
        op.font = ReportFont{QStringLiteral("Liberation Sans"), points, bold}.toFont();
        op.lineHeight = 6;
        op.color = Qt::black;
        op.alignment = alignment;
        op.lines = QStringList{words};
        return op;
    };
    const QString words = QStringLiteral("Кому Иванову");
    const QRectF box(10, 10, 80, 6);
    ReportDocument document;
    document.page.size = QSizeF(100, 60);
    document.page.orientation = QPageLayout::Landscape;
    // The first page prints the words twice. Each later pair of pages repeats them in a new size,
    // in bold, centred or moved, and so covers faces and sizes that were already met.
    document.pages.append({{line(box, 10, false, Qt::AlignLeft, words),
                            line(box.translated(0, 8), 10, false, Qt::AlignRight, words)}});
    for (int repeat = 0; repeat < 2; ++repeat) {
        document.pages.append({{line(box, 10, false, Qt::AlignLeft, words),
                                line(box.translated(0, 8), 10, false, Qt::AlignRight, words),
                                line(box.translated(0, 16), 10, false, Qt::AlignHCenter, words),
                                line(box.translated(0, 24), 14, false, Qt::AlignLeft, words),
                                line(box.translated(0, 32), 10, true, Qt::AlignRight, words)}});
        document.pages.append({{line(box.translated(3, 40), 10, false, Qt::AlignLeft, words),
                                line(box, 14, false, Qt::AlignHCenter, words)}});
    }
    QTemporaryDir dir;
    QString error;
    const QString whole = dir.filePath(QStringLiteral("whole.pdf"));
    QVERIFY2(ReportPainter::writePdf(document, whole, &error), qPrintable(error));
    QList<QSizeF> sizes;
    // pdfWords fills sizes with one entry per page it reads. An empty list here is taken to mean
    // that pdftotext did not run.
    const QList<PdfWord> printed = pdfWords(whole, &sizes);
    if (sizes.isEmpty())
        QSKIP("pdftotext is not available");
    QCOMPARE(sizes.size(), document.pages.size());
    for (int page = 0; page < document.pages.size(); ++page) {
        // The same page setup with only this page gives the reference output, which is how this
        // page prints when it is alone in its file.
        ReportDocument alone{document.page, {document.pages[page]}};
        const QString single = dir.filePath(QStringLiteral("page%1.pdf").arg(page));
        QVERIFY2(ReportPainter::writePdf(alone, single, &error), qPrintable(error));
        // sizes is overwritten here and not used again; its count was checked against the whole
        // file above.
        QList<PdfWord> expected = pdfWords(single, &sizes);
        QList<PdfWord> actual;
        for (const PdfWord& word : printed) {
            // Word page numbers count from 0, like the document's pages, so this picks out the
            // words of the current page in the whole file.
            if (word.page == page)
                actual.append(word);
        }
        QCOMPARE(actual.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            const QString where = QStringLiteral("page %1, word %2: %3 at %4,%5 %6x%7")
                                      .arg(page)
                                      .arg(i)
                                      .arg(actual[i].text)
                                      .arg(actual[i].mm.x())
                                      .arg(actual[i].mm.y())
                                      .arg(actual[i].mm.width())
                                      .arg(actual[i].mm.height());
            QVERIFY2(actual[i].text == expected[i].text, qPrintable(where));
            const QPointF corner = actual[i].mm.topLeft() - expected[i].mm.topLeft();
            const QSizeF size = actual[i].mm.size() - expected[i].mm.size();
            // Each word's corner and size must match the one-page output to within 0.05 mm.
            QVERIFY2(qAbs(corner.x()) < 0.05 && qAbs(corner.y()) < 0.05, qPrintable(where));
            QVERIFY2(qAbs(size.width()) < 0.05 && qAbs(size.height()) < 0.05, qPrintable(where));
        }
    }
}

void TestReportOutput::pdfTextsAreCut_onlyWhereTheirInkLeavesTheBox()
{
    // Three labels that fit their boxes and one too long for its box, on every page.
    const auto label = [](const QRectF& rect, const QString& words) {
        DrawOp op;
        op.rect = rect;
        op.font = ReportFont{QStringLiteral("Liberation Sans"), 12, false}.toFont();
        op.lineHeight = 6;
        op.color = Qt::black;
        op.lines = QStringList{words};
        return op;
    };
    DocumentPage page{{label(QRectF(10, 10, 80, 6), QStringLiteral("Кому")),
                       label(QRectF(10, 20, 80, 6), QStringLiteral("Куда")),
                       label(QRectF(10, 30, 80, 6), QStringLiteral("Индекс")),
                       label(QRectF(10, 40, 20, 6), QStringLiteral("Отправитель и адрес"))}};
    ReportDocument document;
    document.page.size = QSizeF(100, 60);
    document.page.orientation = QPageLayout::Landscape;
    document.pages = {page, page, page};
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("labels.pdf"));
    QString error;
    QVERIFY2(ReportPainter::writePdf(document, file, &error), qPrintable(error));

    // From the second page on, when every line is known, only the long label is clipped.
    const QList<QByteArray> contents = pageContents(file);
    QCOMPARE(contents.size(), 3);
    // "W n" and "W* n" are the PDF operators that set a clip path without painting it, so this
    // count gives the number of clips in a page's stream.
    const auto clips = [](const QByteArray& content) {
        return content.count("W n") + content.count("W* n");
    };
    // Pages 2 and 3 must each hold exactly one clip, the long label's. The first page is not
    // checked.
    QCOMPARE(clips(contents[1]), 1);
    QCOMPARE(clips(contents[2]), 1);

    // ...and still cut at its box: nothing of it right of 30 mm.
    QProcess render;
    // pdftoppm renders only page 3, in grey, at 254 dpi, which is 10 dots per mm. With -singlefile
    // it writes the output to page3.pgm.
    render.start(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-r"), QStringLiteral("254"), QStringLiteral("-f"),
                  QStringLiteral("3"), QStringLiteral("-l"), QStringLiteral("3"),
                  QStringLiteral("-gray"), QStringLiteral("-singlefile"), file,
                  dir.filePath(QStringLiteral("page3"))});
    if (!render.waitForFinished(60000))
        QSKIP("pdftoppm is not available");
    const QImage image(dir.filePath(QStringLiteral("page3.pgm")));
    QVERIFY(!image.isNull());
    constexpr int dotsPerMm = 10;
    int inked = 0;
    // Only pixel rows 400–459 are scanned, which is the 40–46 mm band of the long label's box.
    for (int y = 40 * dotsPerMm; y < 46 * dotsPerMm; ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                ++inked;
                // All ink must lie left of 30 mm, with one pixel allowed for anti-aliasing at the
                // box edge.
                QVERIFY2(x < 30 * dotsPerMm + 1, qPrintable(QStringLiteral("ink at %1").arg(x)));
            }
        }
    }
    // Some ink must be found, so the label was drawn and the check above did not pass on an empty
    // area.
    QVERIFY(inked > 0);
}

void TestReportOutput::pdfToUnwritablePlace_failsAndLeavesNoFile()
{
    QTemporaryDir dir;
    // The parent folder does not exist, so the PDF cannot be created there.
    const QString file = dir.filePath(QStringLiteral("missing-folder/out.pdf"));
    QString error;
    QVERIFY(!ReportPainter::writePdf(ReportDocument{}, file, &error));
    // The error names the file, and no partial file is left behind.
    QVERIFY(error.contains(QStringLiteral("out.pdf")));
    QVERIFY(!QFile::exists(file));
}

void TestReportOutput::previewIsMaximisedAt100Percent_andPrintsToTheApplicationPrinter()
{
    Report report = sampleReport();
    ListRowSource rows({{{QStringLiteral("Name"), QStringLiteral("Alpha")}}});
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("printed.pdf"));
    ApplicationPrinter printer;
    // Printing goes to this PDF file instead of a device, so the test can check the output on
    // disk.
    printer.setPdfOutput(file);

    ReportPreviewDialog dialog(printer,
                               ReportLayouter().layout(report, {{QStringLiteral("rows"), &rows}}));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(dialog.windowState() & Qt::WindowMaximized);
    // The preview uses a custom zoom of exactly 1.0, which is 100 %, and shows the one laid-out
    // page.
    QCOMPARE(dialog.previewWidget()->zoomMode(), QPrintPreviewWidget::CustomZoom);
    QCOMPARE(dialog.previewWidget()->zoomFactor(), 1.0);
    QCOMPARE(dialog.previewWidget()->pageCount(), 1);

    // The action is found by its object name. The file exists right after trigger() returns, so
    // printing from the preview runs synchronously.
    QAction* print = dialog.findChild<QAction*>(QStringLiteral("printAction"));
    QVERIFY(print);
    print->trigger();
    QVERIFY(QFile::exists(file));
    QVERIFY(QFile(file).size() > 0);
}

void TestReportOutput::pdfFileIsAskedForEachPrint_andCancelPrintsNothing()
{
    Report report = sampleReport();
    ListRowSource rows({{{QStringLiteral("Name"), QStringLiteral("Alpha")}}});
    const ReportDocument document =
        ReportLayouter().layout(report, {{QStringLiteral("rows"), &rows}});
    QTemporaryDir dir;
    ApplicationPrinter printer;
    // With no PDF output set, each print calls the file chooser below.
    printer.setPdfOutput(QString()); // as with no printer installed
    QString answer;
    int asked = 0;
    printer.setPdfFileChooser([&](QWidget*) {
        ++asked;
        return answer;
    });
    // The error starts as "stale" to show that a cancelled print clears it instead of leaving the
    // old text.
    QString error = QStringLiteral("stale");
    // An empty answer counts as cancel: print returns false, reports no error and writes no file.
    QVERIFY(!printer.print(document, nullptr, &error));
    QVERIFY(error.isEmpty());
    QVERIFY(QDir(dir.path()).isEmpty());

    answer = dir.filePath(QStringLiteral("chosen.pdf"));
    QVERIFY2(printer.print(document, nullptr, &error), qPrintable(error));
    QVERIFY(QFile(answer).size() > 0);
    // The chooser was called for both prints, so a chosen file is not remembered from one print to
    // the next.
    QCOMPARE(asked, 2);
}

void TestReportOutput::previewRunsModal_andReturnsWhenClosed()
{
    ApplicationPrinter printer;
    bool seen = false;
    // The timer fires inside the modal loop that preview runs. It records whether the active modal
    // widget is a maximised ReportPreviewDialog and then closes it through its closeAction, which
    // lets preview return.
    QTimer::singleShot(0, this, [&seen] {
        auto* dialog = qobject_cast<ReportPreviewDialog*>(QApplication::activeModalWidget());
        seen = dialog && dialog->isMaximized();
        if (dialog)
            dialog->findChild<QAction*>(QStringLiteral("closeAction"))->trigger();
    });
    ReportPreviewDialog::preview(printer, ReportDocument{});
    QVERIFY(seen);
}

void TestReportOutput::printerSetupDialogWorksOnTheApplicationPrinter()
{
    ApplicationPrinter printer;
    // The setup dialog is rejected on the first pass and accepted on the second. setup returns
    // whether it was accepted, and each time the dialog must have been shown for the application
    // printer's own QPrinter.
    for (bool accept : {false, true}) {
        QPrinter* shownFor = nullptr;
        QTimer::singleShot(0, this, [&shownFor, accept] {
            auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            shownFor = dialog->printer();
            accept ? dialog->accept() : dialog->reject();
        });
        QCOMPARE(printer.setup(nullptr), accept);
        QCOMPARE(shownFor, &printer.printer());
    }
}

// QTEST_MAIN creates the QApplication that the dialogs and QPainter need, then runs each slot in
// turn.
QTEST_MAIN(TestReportOutput)
#include "tst_reportoutput.moc"
