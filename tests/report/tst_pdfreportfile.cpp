// PDF files are written by our own writer, printers by Qt's: both must put every word and
// every mark in the same place, whatever the text, font and drawing.
#include "report/reportdocument.h"
#include "report/reportfont.h"
#include "report/reportpainter.h"
#include "tests/report/fontcopy.h"
#include "tests/support/pdfwords.h"

#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Builds a left-to-right text operation in the one family these tests use, with the line height
// set to half the point size, so 8, 10 and 12 pt give lines of 4, 5 and 6. The colour defaults to
// black.
DrawOp textOp(const QRectF& rect, const QStringList& lines, double points, Qt::Alignment alignment,
              const QColor& color = Qt::black)
{
    DrawOp op;
    op.rect = rect;
    op.font = ReportFont{QStringLiteral("Liberation Sans"), points}.toFont();
    op.lineHeight = points * 0.5;
    op.color = color;
    op.alignment = alignment;
    op.lines = lines;
    return op;
}

// A rectangle operation with a black outline of the given width. Callers pass an invalid QColor(),
// a translucent colour, or a pen width of 0.
DrawOp boxOp(const QRectF& rect, const QColor& fill, double pen)
{
    DrawOp op;
    op.kind = DrawOp::Kind::Rectangle;
    op.rect = rect;
    op.fill = fill;
    op.penWidth = pen;
    op.penColor = Qt::black;
    return op;
}

// Through Qt's PDF writer, as the printer path paints.
bool writeThroughQt(const ReportDocument& document, const QString& fileName, QString* error)
{
    // If the file cannot be opened, this returns false before painting, and *error is left
    // untouched.
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QPdfWriter writer(&file);
    // 1200 dots per inch sets the device resolution that ReportPainter::paint maps the document's
    // coordinates onto.
    writer.setResolution(1200);
    return ReportPainter::paint(document, writer, error);
}

// Gray renders of every page at 100 dots per inch.
QList<QImage> render(const QString& fileName, const QString& prefix)
{
    // pdftoppm writes one grey image per page, named from the prefix and the page number. A failed
    // run or a run longer than 60 s returns an empty list, which callers take to mean the tool is
    // absent.
    QProcess process;
    process.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("100"),
                                               QStringLiteral("-gray"), fileName, prefix});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    QList<QImage> pages;
    // Pages are read back as prefix-1.pgm, prefix-2.pgm and so on until one fails to load. The
    // list's length is the number of pages found, and the documents here have at most three.
    for (int page = 1;; ++page) {
        const QImage image(QStringLiteral("%1-%2.pgm").arg(prefix).arg(page));
        if (image.isNull())
            break;
        pages.append(image);
    }
    return pages;
}

// Pixels of two renders whose gray differs by more than a third of the scale. Edges may
// shade a little differently; no mark may be missing, moved or added.
int differingPixels(const QImage& a, const QImage& b)
{
    // Walks a's size and reads b at the same coordinates, so callers must check that the sizes
    // match first. The threshold of 96 out of 255 ignores anti-aliased shading, such as 40 against
    // 100. It counts a black glyph pixel against a white one, 0 against 255.
    int differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (qAbs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 96)
                ++differing;
        }
    }
    return differing;
}

} // namespace

// Compares the file that ReportPainter::writePdf writes with the one Qt's PDF writer paints, first
// by the words extracted from each and then by rendered pixels.
class TestPdfReportFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pagesComeOutAsThePrinterPathPaintsThem_data();
    void pagesComeOutAsThePrinterPathPaintsThem();
    void facesMadeByQtAndFontsNotToEmbed_printAsThePrinterPathPrintsThem();
};

// Each data row is a whole document, built on the same empty 210 by 297 page.
void TestPdfReportFile::pagesComeOutAsThePrinterPathPaintsThem_data()
{
    QTest::addColumn<ReportDocument>("document");
    ReportDocument base;
    base.page.size = QSizeF(210, 297);

    // Names and addresses of a register: kerned pairs (Г., Ту, Ав), digits, signs, lines met
    // again on later pages, all three alignments and two sizes.
    ReportDocument registerRows = base;
    // Three pages of twelve rows, each row 20 high from y = 10, so the last row ends at 250. The
    // row number page * 12 + row + 1 runs from 1 to 36 across the pages.
    for (int page = 0; page < 3; ++page) {
        DocumentPage rows;
        for (int row = 0; row < 12; ++row) {
            const double top = 10 + row * 20;
            rows.ops.append(boxOp(QRectF(10, top, 190, 20), QColor(), 0.3));
            rows.ops.append(textOp(QRectF(12, top + 1, 20, 6),
                                   {QString::number(page * 12 + row + 1)}, 8, Qt::AlignHCenter));
            // The house number row * 7 + page changes from page to page, while the second line
            // depends only on the row, so it recurs on every page. The size alternates between 8
            // and 10 pt with the row's parity.
            rows.ops.append(
                textOp(QRectF(35, top + 1, 110, 18),
                       {QStringLiteral("Тугов Авдей Гаврилович г. Ярославль, ул. Ухтомского, д. %1")
                            .arg(row * 7 + page),
                        QStringLiteral("«Почта России» — 150000, кв. 5%1; Ёлкин АВТО").arg(row)},
                       row % 2 ? 8 : 10, Qt::AlignLeft));
            // A right-aligned amount of row * 13, so row 3 gives "39,50".
            rows.ops.append(textOp(QRectF(150, top + 1, 48, 6),
                                   {QStringLiteral("%1,50 руб.").arg(row * 13)}, 9,
                                   Qt::AlignRight));
        }
        registerRows.pages.append(rows);
    }
    QTest::newRow("register") << registerRows;

    // Latin words with ligatures, bold, italic and underlined faces, on a coloured ground.
    ReportDocument faces = base;
    DocumentPage page;
    // The family is replaced after textOp has built the font, so size and colour come from textOp
    // while the face comes from this family.
    DrawOp office = textOp(QRectF(10, 10, 150, 8), {QStringLiteral("Office affluent fjord Waffle")},
                           12, Qt::AlignLeft, Qt::darkBlue);
    office.background = QColor(255, 240, 200);
    office.font.setFamily(QStringLiteral("DejaVu Sans")); // joins f and i
    page.ops.append(office);
    DrawOp bold = textOp(QRectF(10, 25, 150, 8), {QStringLiteral("Получатель: ООО «Ромашка»")}, 11,
                         Qt::AlignRight);
    bold.font.setBold(true);
    page.ops.append(bold);
    DrawOp italic = textOp(QRectF(10, 40, 150, 8), {QStringLiteral("Отправитель — Иванов")}, 11,
                           Qt::AlignHCenter);
    italic.font.setItalic(true);
    italic.font.setUnderline(true);
    page.ops.append(italic);
    // A face the family lacks: Play has no italic, so it is slanted.
    DrawOp slanted = textOp(QRectF(10, 70, 150, 8), {QStringLiteral("Наклонный Play italic")}, 11,
                            Qt::AlignLeft);
    slanted.font.setFamily(QStringLiteral("Play"));
    slanted.font.setItalic(true);
    page.ops.append(slanted);
    // Too long for its box: cut at the box's edge.
    page.ops.append(textOp(QRectF(10, 55, 30, 8), {QStringLiteral("Длинная подпись за краем")}, 11,
                           Qt::AlignLeft));
    faces.pages.append(page);
    QTest::newRow("faces") << faces;

    // Lines, a bar code with its digits, a translucent fill and a picture with transparency.
    ReportDocument drawings = base;
    DocumentPage marks;
    DrawOp line;
    line.kind = DrawOp::Kind::Line;
    line.rect = QRectF(10, 10, 80, 40);
    line.penWidth = 0.5;
    line.penColor = Qt::darkRed;
    marks.ops.append(line);
    line.rising = true;
    marks.ops.append(line);
    DrawOp barcode;
    barcode.kind = DrawOp::Kind::Barcode;
    barcode.rect = QRectF(100, 10, 60, 25);
    barcode.color = Qt::black;
    // Thirty bars 2 apart from x = 100. Every third bar, where bar % 3 is 0, is 1.2 wide and the
    // others are 0.6. The last one starts at 158, inside the box's right edge at 160.
    for (int bar = 0; bar < 30; ++bar)
        barcode.bars.append(QRectF(100 + bar * 2, 10, bar % 3 ? 0.6 : 1.2, 18));
    barcode.font = ReportFont{QStringLiteral("Liberation Sans"), 9}.toFont();
    barcode.lineHeight = 5;
    barcode.lines = QStringList{QStringLiteral("4601234567893")};
    marks.ops.append(barcode);
    // Two translucent fills, alpha 96 and 128, overlap in 50..80 by 70..90. The overlap's colour
    // depends on the order they are drawn in and on how alpha is blended.
    marks.ops.append(boxOp(QRectF(20, 60, 60, 30), QColor(0, 0, 255, 96), 0));
    marks.ops.append(boxOp(QRectF(50, 70, 60, 30), QColor(255, 0, 0, 128), 1));
    // Starts fully transparent, so only the ellipse is opaque and the corners test transparency.
    QImage picture(40, 20, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.setBrush(Qt::darkGreen);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QRectF(0, 0, 40, 20));
    }
    DrawOp image;
    image.kind = DrawOp::Kind::Picture;
    image.rect = QRectF(120, 60, 30, 20);
    image.pictureRect = QRectF(115, 60, 40, 20); // wider than its box: cut on both sides
    image.picture = picture;
    marks.ops.append(image);
    // The same page twice, so the second page must come out like the first.
    drawings.pages = {marks, marks};
    QTest::newRow("drawings") << drawings;
}

void TestPdfReportFile::pagesComeOutAsThePrinterPathPaintsThem()
{
    QFETCH(ReportDocument, document);
    QTemporaryDir dir;
    const QString ours = dir.filePath(QStringLiteral("ours.pdf"));
    const QString qts = dir.filePath(QStringLiteral("qt.pdf"));
    QString error;
    // Both writers share one error string. Each check prints whatever the writer that failed left
    // in it.
    QVERIFY2(ReportPainter::writePdf(document, ours, &error), qPrintable(error));
    QVERIFY2(writeThroughQt(document, qts, &error), qPrintable(error));

    QList<QSizeF> ourSizes, qtSizes;
    const QList<PdfWord> ourWords = pdfWords(ours, &ourSizes);
    const QList<PdfWord> qtWords = pdfWords(qts, &qtSizes);
    // No page sizes from Qt's own file means the word extraction could not run at all.
    if (qtSizes.isEmpty())
        QSKIP("pdftotext is not available");
    // Page sizes are compared as whole lists, so the page count must match as well.
    QCOMPARE(ourSizes, qtSizes);
    QCOMPARE(ourWords.size(), qtWords.size());
    // Words are paired by index, so both files must yield them in the same order. Each edge must
    // lie within 0.01 of Qt's, which is far tighter than the pixel comparison below.
    for (qsizetype i = 0; i < ourWords.size(); ++i) {
        const PdfWord& a = ourWords[i];
        const PdfWord& b = qtWords[i];
        const QString where = QStringLiteral("page %1: «%2» at %3,%4, Qt's «%5» at %6,%7")
                                  .arg(a.page)
                                  .arg(a.text)
                                  .arg(a.mm.x())
                                  .arg(a.mm.y())
                                  .arg(b.text)
                                  .arg(b.mm.x())
                                  .arg(b.mm.y());
        QVERIFY2(a.text == b.text && a.page == b.page, qPrintable(where));
        for (const double off : {a.mm.left() - b.mm.left(), a.mm.top() - b.mm.top(),
                                 a.mm.right() - b.mm.right(), a.mm.bottom() - b.mm.bottom()})
            QVERIFY2(qAbs(off) < 0.01, qPrintable(where));
    }

    const QList<QImage> ourPages = render(ours, dir.filePath(QStringLiteral("ours")));
    const QList<QImage> qtPages = render(qts, dir.filePath(QStringLiteral("qt")));
    if (qtPages.isEmpty())
        QSKIP("pdftoppm is not available");
    QCOMPARE(ourPages.size(), qtPages.size());
    for (qsizetype page = 0; page < ourPages.size(); ++page) {
        const QImage& a = ourPages[page];
        const QImage& b = qtPages[page];
        // Checked before differingPixels, which indexes b by a's coordinates.
        QCOMPARE(a.size(), b.size());
        const int differing = differingPixels(a, b);
        // Up to ten strongly differing pixels per page are tolerated at 100 dpi.
        QVERIFY2(differing <= 10,
                 qPrintable(QStringLiteral("page %1: %2 pixels differ").arg(page).arg(differing)));
    }
}

void TestPdfReportFile::facesMadeByQtAndFontsNotToEmbed_printAsThePrinterPathPrintsThem()
{
    // Copies of Liberation Sans: one whose licence forbids embedding it, one without a bold
    // face, which Qt thickens.
    QTemporaryDir dir;
    // Writes a changed copy of the font under the temporary directory with the given family name.
    // The script line sets the OpenType OS/2 fsType field from the passed number, where 2 marks
    // restricted-licence embedding and 0 allows embedding.
    const auto makeFont = [&](const QString& family, int licence) {
        return addChangedLiberationSans(dir.filePath(family + QStringLiteral(".ttf")), family,
                                        QStringLiteral("font['OS/2'].fsType = int(sys.argv[4])"),
                                        {QString::number(licence)});
    };
    QVERIFY(makeFont(QStringLiteral("Marvento Restricted"), 2));
    QVERIFY(makeFont(QStringLiteral("Marvento Upright"), 0));

    ReportDocument document;
    document.page.size = QSizeF(100, 60);
    DrawOp kept = textOp(QRectF(10, 10, 80, 8), {QStringLiteral("Получатель")}, 12, Qt::AlignLeft);
    DrawOp restricted =
        textOp(QRectF(10, 25, 80, 8), {QStringLiteral("Отправитель")}, 12, Qt::AlignLeft);
    restricted.font.setFamily(QStringLiteral("Marvento Restricted"));
    DrawOp thickened = textOp(QRectF(10, 40, 80, 8), {QStringLiteral("Жирный")}, 12, Qt::AlignLeft);
    thickened.font.setFamily(QStringLiteral("Marvento Upright"));
    thickened.font.setBold(true);
    // One page holding all three texts: one in the normal family, one in the font that must not be
    // embedded, and one in the face Qt makes bold.
    document.pages.append({{kept, restricted, thickened}});
    const QString ours = dir.filePath(QStringLiteral("ours.pdf"));
    const QString qts = dir.filePath(QStringLiteral("qt.pdf"));
    QString error;
    QVERIFY2(ReportPainter::writePdf(document, ours, &error), qPrintable(error));
    QVERIFY2(writeThroughQt(document, qts, &error), qPrintable(error));

    // pdffonts lists the fonts the file embeds or refers to. The check below searches that raw
    // listing for family names.
    QProcess fonts;
    fonts.start(QStringLiteral("pdffonts"), {ours});
    if (!fonts.waitForFinished(60000) || fonts.exitCode() != 0)
        QSKIP("pdffonts is not available");
    const QByteArray listed = fonts.readAllStandardOutput();
    // The forbidden font is drawn as outlines; the thickened one is embedded and printed
    // twice, but read once.
    QVERIFY2(listed.contains("LiberationSans") && !listed.contains("Restricted") &&
                 listed.contains("Upright"),
             listed.constData());
    QList<QSizeF> sizes;
    const QList<PdfWord> words = pdfWords(ours, &sizes);
    // A word repeated where the thickened face is drawn twice would give a count of two.
    QCOMPARE(wordsOnPage(words, QStringLiteral("Жирный"), 0).size(), 1);
    // No word is extracted, which shows this text reaches the file as outlines rather than as
    // text.
    QCOMPARE(wordsOnPage(words, QStringLiteral("Отправитель"), 0).size(), 0);

    const QList<QImage> ourPages = render(ours, dir.filePath(QStringLiteral("ours")));
    const QList<QImage> qtPages = render(qts, dir.filePath(QStringLiteral("qt")));
    // Each writer must produce exactly one page before the pixel comparison.
    QCOMPARE(ourPages.size(), 1);
    QCOMPARE(qtPages.size(), 1);
    const int differing = differingPixels(ourPages[0], qtPages[0]);
    QVERIFY2(differing <= 10, qPrintable(QString::number(differing)));
}

QTEST_MAIN(TestPdfReportFile)
#include "tst_pdfreportfile.moc"
