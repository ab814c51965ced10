/*
 * Tests how ReportLayouter turns a Report of bands and elements into a ReportDocument whose pages
 * hold DrawOps that can be looked up by element name. The tests cover text sizing and wrapping,
 * splitting at line breaks, one detail band per row with page breaks, reading other row sources,
 * text hooks, run-time colours, picture placement, and errors from loadPicture. The
 * anonymous-namespace helpers build 14 pt Liberation Sans text elements. They also build a report
 * whose detail band prints the Name field of the "rows" source on a 100 mm wide page with 5 mm
 * margins. Each test lays out with a fresh ReportLayouter and checks the ops it gets back, either
 * found by name or taken in drawing order.
 */
#include "listrowsource.h"
#include "report/report.h"
#include "report/reportlayouter.h"
#include "report/textmeasure.h"

#include <QImage>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The font family and size are fixed so that the widths measured in sizingModes with TextMeasure
// and the same font match what the layouter used.
ReportElement textElement(const QString& name, const QRectF& rect, ReportElement::Sizing sizing,
                          const QString& text)
{
    ReportElement element;
    element.name = name;
    element.kind = ReportElement::Kind::StaticText;
    element.rect = rect;
    element.sizing = sizing;
    element.text = text;
    element.font.family = QStringLiteral("Liberation Sans");
    element.font.points = 14;
    return element;
}

ReportElement dataElement(const QString& name, const QRectF& rect, const QString& source,
                          const QString& field)
{
    // The element starts as a Fixed text element with no text, because a DataText element takes
    // its text from the given source and field at layout time.
    ReportElement element = textElement(name, rect, ReportElement::Sizing::Fixed, QString());
    element.kind = ReportElement::Kind::DataText;
    element.source = source;
    element.field = field;
    return element;
}

// The printable height is pageHeight minus the 10 mm of top and bottom margins. For example,
// pageReport(100, 40) leaves 90 mm, which holds two 40 mm detail bands.
Report pageReport(double pageHeight, double detailHeight)
{
    Report report(QStringLiteral("test"));
    report.page().size = QSizeF(100, pageHeight);
    report.page().margins = QMarginsF(5, 5, 5, 5);
    report.setDetailSource(QStringLiteral("rows"));
    report.addBand(ReportBand::Type::Detail, detailHeight)
        .elements.append(dataElement(QStringLiteral("name"), QRectF(0, 0, 80, 8),
                                     QStringLiteral("rows"), QStringLiteral("Name")));
    return report;
}

QList<QVariantHash> namedRows(int count)
{
    QList<QVariantHash> rows;
    // Numbering starts at 1, so the first row prints as "row 1".
    for (int i = 1; i <= count; ++i)
        rows.append({{QStringLiteral("Name"), QStringLiteral("row %1").arg(i)}});
    return rows;
}

} // namespace

class TestReportLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sizingModes_data();
    void sizingModes();
    void lineBreaksSplitAndLeadingSpaceStays();
    void detailOncePerRowInOrder_andBandsBreakPages();
    void emptySourceStillGivesOnePage();
    void otherSourcesAreReadAtTheirCurrentRow_andHookRewritesText();
    void runTimeColourShowsInNextLayout();
    void pictureAtNaturalSizeOrScaled();
    void unreadablePictureIsAnError_andKeepsThePicture();
};

void TestReportLayout::sizingModes_data()
{
    QTest::addColumn<int>("sizing");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expectedLines");
    QTest::addColumn<bool>("widthFollowsText");
    QTest::addColumn<bool>("heightGrows");

    // The text is long enough to need more than two lines at 40 mm, so Fixed has something to cut
    // and AutoHeight has something to grow for.
    const QString longText = QStringLiteral("один два три четыре пять шесть семь восемь девять "
                                            "десять одиннадцать двенадцать тринадцать");
    // The box is 40 x 12 mm: two lines of 14 pt fit, the rest is cut off.
    QTest::newRow("fixed wraps and cuts")
        << int(ReportElement::Sizing::Fixed) << longText << 2 << false << false;
    QTest::newRow("fixed short text")
        << int(ReportElement::Sizing::Fixed) << QStringLiteral("один") << 1 << false << false;
    QTest::newRow("width follows a long text")
        << int(ReportElement::Sizing::AutoWidth) << longText << 1 << true << false;
    QTest::newRow("width follows a short text")
        << int(ReportElement::Sizing::AutoWidth) << QStringLiteral("один") << 1 << true << false;
    // An expectedLines of -1 means the line count is not checked, because growing height decides
    // it.
    QTest::newRow("height grows") << int(ReportElement::Sizing::AutoHeight) << longText << -1
                                  << false << true;
}

void TestReportLayout::sizingModes()
{
    QFETCH(int, sizing);
    QFETCH(QString, text);
    QFETCH(int, expectedLines);
    QFETCH(bool, widthFollowsText);
    QFETCH(bool, heightGrows);

    Report report(QStringLiteral("sizing"));
    report.page().size = QSizeF(200, 200);
    const QRectF box(10, 20, 40, 12);
    ReportElement element =
        textElement(QStringLiteral("t"), box, ReportElement::Sizing(sizing), text);
    report.addBand(ReportBand::Type::Title, 50).elements.append(element);

    // The title band reads no data, so the layout is given no sources.
    const ReportDocument document = ReportLayouter().layout(report, {});
    // QList::value returns an empty page when there is none, so a missing page fails QVERIFY
    // instead of indexing out of range.
    const DrawOp* op = document.pages.value(0).find(QStringLiteral("t"));
    QVERIFY(op);
    TextMeasure measure;
    const QFont font = element.font.toFont();
    // Band placed at the 5 mm margins.
    QCOMPARE(op->rect.topLeft(), box.topLeft() + QPointF(5, 5));
    if (expectedLines > 0)
        QCOMPARE(op->lines.size(), expectedLines);
    for (const QString& line : op->lines) {
        QVERIFY2(text.contains(line), qPrintable(line));
        if (!widthFollowsText)
            QVERIFY(measure.width(font, line) <= box.width() || !line.contains(u' '));
    }
    if (widthFollowsText) {
        // AutoWidth keeps the whole text on one line and widens the rect to the measured text
        // width, to within 0.01 mm.
        QCOMPARE(op->lines, QStringList{text});
        QVERIFY(qAbs(op->rect.width() - measure.width(font, text)) < 0.01);
    } else {
        QCOMPARE(op->rect.width(), box.width());
    }
    if (heightGrows) {
        QVERIFY(op->lines.size() > 2);
        QCOMPARE(op->lines.join(u' '), text); // nothing lost
        // AutoHeight keeps every word and makes the rect exactly as tall as its lines: line count
        // times lineHeight.
        QVERIFY(qAbs(op->rect.height() - op->lines.size() * op->lineHeight) < 0.01);
    } else {
        QCOMPARE(op->rect.height(), box.height());
        // Fixed keeps the box height. The kept lines must fit the 12 mm box, except that a single
        // line stays even if it is taller.
        QVERIFY(op->lines.size() * op->lineHeight <= box.height() || op->lines.size() == 1);
    }
}

void TestReportLayout::lineBreaksSplitAndLeadingSpaceStays()
{
    Report report(QStringLiteral("breaks"));
    // The text contains both a bare \r and a bare \n. Each one starts a new line, and each line
    // keeps its leading space.
    report.addBand(ReportBand::Type::Title, 50)
        .elements.append(textElement(QStringLiteral("t"), QRectF(0, 0, 150, 30),
                                     ReportElement::Sizing::Fixed,
                                     QStringLiteral(" первая\r вторая\n третья")));
    const ReportDocument document = ReportLayouter().layout(report, {});
    const DrawOp* op = document.pages[0].find(QStringLiteral("t"));
    QCOMPARE(op->lines, (QStringList{QStringLiteral(" первая"), QStringLiteral(" вторая"),
                                     QStringLiteral(" третья")}));
}

void TestReportLayout::detailOncePerRowInOrder_andBandsBreakPages()
{
    // Printable height 90 mm, detail 40 mm: two rows per page, the third row's band does
    // not fit and goes to the next page.
    Report report = pageReport(100, 40);
    // Five rows at two per page lay out as 2, 2 and 1 rows, which makes three pages.
    ListRowSource rows(namedRows(5));
    const ReportDocument document =
        ReportLayouter().layout(report, {{QStringLiteral("rows"), &rows}});
    QCOMPARE(document.pages.size(), 3);
    QStringList printed;
    for (const DocumentPage& page : document.pages) {
        for (const DrawOp& op : page.ops)
            printed.append(op.text());
    }
    QCOMPARE(printed,
             (QStringList{QStringLiteral("row 1"), QStringLiteral("row 2"), QStringLiteral("row 3"),
                          QStringLiteral("row 4"), QStringLiteral("row 5")}));
    // On a new page the first band starts again at the 5 mm top margin, and the next band follows
    // it at 5 + 40 = 45 mm.
    QCOMPARE(document.pages[1].ops[0].rect.top(), 5.0);
    QCOMPARE(document.pages[1].ops[1].rect.top(), 45.0);
}

void TestReportLayout::emptySourceStillGivesOnePage()
{
    Report report = pageReport(100, 40);
    // A default ListRowSource has no rows. The layout still yields one page, but the detail band
    // draws nothing on it.
    ListRowSource rows;
    const ReportDocument document =
        ReportLayouter().layout(report, {{QStringLiteral("rows"), &rows}});
    QCOMPARE(document.pages.size(), 1);
    QVERIFY(document.pages[0].ops.isEmpty());
}

void TestReportLayout::otherSourcesAreReadAtTheirCurrentRow_andHookRewritesText()
{
    Report report = pageReport(100, 40);
    // band() hands out a const band, so const_cast is used to add a second element to the detail
    // band that pageReport already built.
    ReportBand& detail = const_cast<ReportBand&>(*report.band(ReportBand::Type::Detail));
    detail.elements.append(dataElement(QStringLiteral("sender"), QRectF(0, 10, 80, 8),
                                       QStringLiteral("sender"), QStringLiteral("Name")));
    ListRowSource rows(namedRows(2));
    ListRowSource sender({{{QStringLiteral("Name"), QStringLiteral("first sender")}},
                          {{QStringLiteral("Name"), QStringLiteral("second sender")}}});
    // The sender source is moved to its second row before the layout. Both bands print "second
    // sender", so the layouter reads that source where it stands and does not advance it with the
    // detail rows.
    sender.first();
    sender.next(); // the second sender is current
    // The hook reads the row being printed from the detail source, not only its own text.
    report.setTextHook(QStringLiteral("name"), [&rows](const QString& text) -> QString {
        return text + QStringLiteral(" / ") + rows.value(QStringLiteral("Name")).toString();
    });
    const ReportDocument document = ReportLayouter().layout(
        report, {{QStringLiteral("rows"), &rows}, {QStringLiteral("sender"), &sender}});
    QCOMPARE(document.pages.size(), 1);
    const DocumentPage& page = document.pages[0];
    // Each detail band gives two ops, name then sender, so two rows give four ops on the one page.
    QCOMPARE(page.ops.size(), 4);
    QCOMPARE(page.ops[0].text(), QStringLiteral("row 1 / row 1"));
    QCOMPARE(page.ops[1].text(), QStringLiteral("second sender"));
    QCOMPARE(page.ops[2].text(), QStringLiteral("row 2 / row 2"));
    QCOMPARE(page.ops[3].text(), QStringLiteral("second sender"));
}

void TestReportLayout::runTimeColourShowsInNextLayout()
{
    Report report = pageReport(100, 40);
    ListRowSource rows(namedRows(1));
    // One sources map serves two layouts. The second layout still prints the single row, so the
    // detail source is read again from its start.
    const ReportLayouter::Sources sources{{QStringLiteral("rows"), &rows}};
    QCOMPARE(ReportLayouter().layout(report, sources).pages[0].ops[0].color, QColor(Qt::black));
    // The colour is changed on the report between layouts and takes effect from the next layout
    // on.
    report.setTextColor(QStringLiteral("name"), Qt::white);
    QCOMPARE(ReportLayouter().layout(report, sources).pages[0].ops[0].color, QColor(Qt::white));
}

void TestReportLayout::pictureAtNaturalSizeOrScaled()
{
    Report report(QStringLiteral("pictures"));
    ReportBand& band = report.addBand(ReportBand::Type::Title, 80);
    for (bool scaled : {false, true}) {
        ReportElement element;
        element.name = scaled ? QStringLiteral("scaled") : QStringLiteral("natural");
        element.kind = ReportElement::Kind::Picture;
        element.rect = QRectF(0, scaled ? 40 : 0, 30, 20);
        element.scalePicture = scaled;
        element.picture = QImage(192, 96, QImage::Format_RGB32); // 2 x 1 inch at 96 ppi
        band.elements.append(element);
    }
    const DocumentPage page = ReportLayouter().layout(report, {}).pages[0];
    // 192 px at 96 ppi is 2 in, or 50.8 mm, and 96 px is 1 in, or 25.4 mm. The unscaled picture
    // keeps that size at the band origin (5, 5), while the element rect stays 30 x 20.
    QCOMPARE(page.find(QStringLiteral("natural"))->pictureRect, QRectF(5, 5, 50.8, 25.4));
    QCOMPARE(page.find(QStringLiteral("natural"))->rect, QRectF(5, 5, 30, 20));
    // The scaled picture fills its element rect exactly, shifted by the 5 mm margins from (0, 40)
    // to (5, 45).
    QCOMPARE(page.find(QStringLiteral("scaled"))->pictureRect, QRectF(5, 45, 30, 20));
}

void TestReportLayout::unreadablePictureIsAnError_andKeepsThePicture()
{
    Report report(QStringLiteral("pictures"));
    ReportElement element;
    element.name = QStringLiteral("logo");
    element.kind = ReportElement::Kind::Picture;
    report.addBand(ReportBand::Type::Title, 10).elements.append(element);
    QImage before(4, 4, QImage::Format_RGB32);
    before.fill(Qt::red);
    // A known red picture is set so the test can check that failed loads leave it untouched.
    report.setPicture(QStringLiteral("logo"), before);

    QTemporaryDir dir;
    const QString notAPicture = dir.filePath(QStringLiteral("logo.bmp"));
    QFile file(notAPicture);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file has a .bmp name but text content, so reading fails on content. The second name in
    // the loop fails because the file does not exist.
    file.write("not a picture");
    file.close();

    for (const QString& name : {notAPicture, dir.filePath(QStringLiteral("missing.bmp"))}) {
        QString error;
        QVERIFY(!report.loadPicture(QStringLiteral("logo"), name, &error));
        QVERIFY2(error.contains(name), qPrintable(error));
        // After each failed load the error names the path, and the element still holds the earlier
        // picture.
        QCOMPARE(report.element(QStringLiteral("logo"))->picture, before);
    }
    const QString good = dir.filePath(QStringLiteral("good.bmp"));
    // QImage::save picks the BMP format from the file suffix, which gives loadPicture a readable
    // file.
    QVERIFY(QImage(8, 8, QImage::Format_RGB32).save(good));
    QString error;
    QVERIFY(report.loadPicture(QStringLiteral("logo"), good, &error));
    QCOMPARE(report.element(QStringLiteral("logo"))->picture.size(), QSize(8, 8));
}

// QTEST_MAIN supplies main() and runs every private slot. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestReportLayout)
#include "tst_reportlayout.moc"
