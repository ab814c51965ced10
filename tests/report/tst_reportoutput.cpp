#include "listrowsource.h"
#include "printing/applicationprinter.h"
#include "printing/reportpreviewdialog.h"
#include "report/report.h"
#include "report/reportlayouter.h"
#include "report/reportpainter.h"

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

QString pdfText(const QString& fileName)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-bbox"), fileName, QStringLiteral("-")});
    if (!process.waitForFinished(30000))
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

class TestReportOutput : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void paintingFollowsDrawingOrder();
    void pdfHasOnePagePerRow_withTextWhereLaidOut();
    void pdfToUnwritablePlace_failsAndLeavesNoFile();
    void previewIsMaximisedAt100Percent_andPrintsToTheApplicationPrinter();
    void pdfFileIsAskedForEachPrint_andCancelPrintsNothing();
    void previewRunsModal_andReturnsWhenClosed();
    void printerSetupDialogWorksOnTheApplicationPrinter();
};

void TestReportOutput::paintingFollowsDrawingOrder()
{
    Report report = sampleReport();
    ListRowSource rows({{{QStringLiteral("Name"), QString()}}});
    const ReportDocument document =
        ReportLayouter().layout(report, {{QStringLiteral("rows"), &rows}});
    constexpr double dotsPerMm = 10;
    QImage image(1000, 600, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    ReportPainter::paintPage(painter, document.pages[0], dotsPerMm, dotsPerMm);
    painter.end();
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
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"[\\d.]+\" yMax=\"[\\d.]+\">Beta<"));
    const auto match = word.match(bbox);
    QVERIFY2(match.hasMatch(), qPrintable(bbox));
    const double mmPerPt = 25.4 / 72;
    QVERIFY(qAbs(match.captured(1).toDouble() * mmPerPt - 5) < 0.5);
    QVERIFY(qAbs(match.captured(2).toDouble() * mmPerPt - 5) < 1.5);
}

void TestReportOutput::pdfToUnwritablePlace_failsAndLeavesNoFile()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("missing-folder/out.pdf"));
    QString error;
    QVERIFY(!ReportPainter::writePdf(ReportDocument{}, file, &error));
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
    printer.setPdfOutput(file);

    ReportPreviewDialog dialog(printer,
                               ReportLayouter().layout(report, {{QStringLiteral("rows"), &rows}}));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(dialog.windowState() & Qt::WindowMaximized);
    QCOMPARE(dialog.previewWidget()->zoomMode(), QPrintPreviewWidget::CustomZoom);
    QCOMPARE(dialog.previewWidget()->zoomFactor(), 1.0);
    QCOMPARE(dialog.previewWidget()->pageCount(), 1);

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
    printer.setPdfOutput(QString()); // as with no printer installed
    QString answer;
    int asked = 0;
    printer.setPdfFileChooser([&](QWidget*) {
        ++asked;
        return answer;
    });
    QString error = QStringLiteral("stale");
    QVERIFY(!printer.print(document, nullptr, &error));
    QVERIFY(error.isEmpty());
    QVERIFY(QDir(dir.path()).isEmpty());

    answer = dir.filePath(QStringLiteral("chosen.pdf"));
    QVERIFY2(printer.print(document, nullptr, &error), qPrintable(error));
    QVERIFY(QFile(answer).size() > 0);
    QCOMPARE(asked, 2);
}

void TestReportOutput::previewRunsModal_andReturnsWhenClosed()
{
    ApplicationPrinter printer;
    bool seen = false;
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

QTEST_MAIN(TestReportOutput)
#include "tst_reportoutput.moc"
