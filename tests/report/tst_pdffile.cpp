#include "report/reportdocument.h"
#include "report/reportfont.h"
#include "report/reportpainter.h"
#include "tests/support/pdfwords.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

DrawOp textOp(const QRectF& rect, const ReportFont& font, const QStringList& lines,
              Qt::Alignment alignment = Qt::AlignLeft)
{
    DrawOp op;
    op.rect = rect;
    op.font = font.toFont();
    op.lineHeight = 6;
    op.color = Qt::black;
    op.alignment = alignment;
    op.lines = lines;
    return op;
}

ReportFont font(const QString& family, double points, bool bold = false, bool italic = false,
                bool underline = false)
{
    return ReportFont{family, points, bold, italic, underline};
}

// A page with every kind of operation: texts in several faces, sizes and alignments (Cyrillic,
// the index stencil font, a line cut by its box, an underlined and an opaque one), rectangles,
// lines, a bar code with its text and a picture cut by its box.
DocumentPage samplePage()
{
    const QString sans = QStringLiteral("Liberation Sans");
    DocumentPage page;
    page.ops.append(textOp(QRectF(10, 8, 120, 6), font(sans, 12),
                           {QStringLiteral("Кому: Иванову Ивану Ивановичу, ул. Садовая, д. 7")}));
    page.ops.append(textOp(QRectF(10, 16, 120, 12), font(sans, 10, true),
                           {QStringLiteral("Куда: 190000, Санкт-Петербург,"),
                            QStringLiteral("Невский пр., д. 1, кв. 15")},
                           Qt::AlignRight));
    page.ops.append(textOp(QRectF(10, 30, 120, 6), font(sans, 11, true, true),
                           {QStringLiteral("От кого: ООО «Ромашка»")}, Qt::AlignHCenter));
    DrawOp cut =
        textOp(QRectF(140, 8, 30, 4), font(sans, 14), {QStringLiteral("Слишком длинная строка")});
    cut.background = QColor(255, 255, 200);
    page.ops.append(cut);
    page.ops.append(textOp(QRectF(140, 16, 50, 6), font(sans, 10, false, false, true),
                           {QStringLiteral("Подчёркнуто")}));
    DrawOp index = textOp(QRectF(10, 60, 80, 20), font(QStringLiteral("ZIPcode"), 36),
                          {QStringLiteral("190000")});
    index.lineHeight = 20;
    page.ops.append(index);

    DrawOp box;
    box.kind = DrawOp::Kind::Rectangle;
    box.rect = QRectF(100, 40, 40, 25);
    box.fill = QColor(220, 230, 255);
    box.penWidth = 0.5;
    box.penColor = Qt::darkBlue;
    page.ops.append(box);
    DrawOp thin = box;
    thin.rect = QRectF(100, 70, 40, 0.6);
    page.ops.append(thin);
    DrawOp line;
    line.kind = DrawOp::Kind::Line;
    line.rect = QRectF(150, 40, 30, 20);
    line.penWidth = 0.3;
    line.penColor = Qt::black;
    page.ops.append(line);
    line.rising = true;
    page.ops.append(line);

    DrawOp barcode;
    barcode.kind = DrawOp::Kind::Barcode;
    barcode.rect = QRectF(150, 70, 40, 15);
    barcode.color = Qt::black;
    for (int i = 0; i < 12; ++i)
        barcode.bars.append(QRectF(150 + i * 3, 70, 1 + (i % 3) * 0.5, 10));
    barcode.font = font(sans, 8).toFont();
    barcode.lineHeight = 4;
    barcode.lines = QStringList{QStringLiteral("12345678")};
    page.ops.append(barcode);

    DrawOp picture;
    picture.kind = DrawOp::Kind::Picture;
    picture.rect = QRectF(10, 85, 30, 15);
    picture.picture = QImage(60, 40, QImage::Format_RGB32);
    picture.picture.fill(Qt::darkGreen);
    {
        QPainter painter(&picture.picture);
        painter.fillRect(0, 0, 30, 20, Qt::red);
    }
    picture.pictureRect = QRectF(10, 85, 30, 20); // cut at the bottom by its box
    page.ops.append(picture);
    return page;
}

ReportDocument sampleDocument()
{
    ReportDocument document;
    document.page.size = QSizeF(200, 110);
    document.page.orientation = QPageLayout::Landscape;
    document.pages = {samplePage(), samplePage()};
    return document;
}

// The file as QPainter writes it on QPdfWriter, the way reports were always written.
bool writeThroughQPainter(const ReportDocument& document, const QString& fileName)
{
    QPdfWriter writer(fileName);
    writer.setResolution(1200);
    QString error;
    return ReportPainter::paint(document, writer, &error);
}

QString run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A page rendered by poppler at 300 dpi in grey.
QImage rendered(const QString& pdf, int page)
{
    const QString prefix = pdf + QStringLiteral("-page%1").arg(page);
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-gray"), QStringLiteral("-f"),
         QString::number(page), QStringLiteral("-l"), QString::number(page),
         QStringLiteral("-singlefile"), pdf, prefix});
    return QImage(prefix + QStringLiteral(".pgm")).convertToFormat(QImage::Format_Grayscale8);
}

// How far, in grey levels, a pixel of one image lies outside the range of the pixels around
// the same place in the other, at worst, either way. Edges drawn a fraction of a pixel apart
// only shade their pixels differently and stay in range; anything moved by a pixel or more
// (0.085 mm at 300 dpi) falls out of it.
int worstDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return 255;
    const auto oneWay = [](const QImage& from, const QImage& to) {
        int worst = 0;
        for (int y = 0; y < to.height(); ++y) {
            const uchar* row = to.constScanLine(y);
            for (int x = 0; x < to.width(); ++x) {
                int low = 255;
                int high = 0;
                for (int ny = std::max(0, y - 1); ny <= std::min(from.height() - 1, y + 1); ++ny) {
                    const uchar* near = from.constScanLine(ny);
                    for (int nx = std::max(0, x - 1); nx <= std::min(from.width() - 1, x + 1);
                         ++nx) {
                        low = std::min(low, int(near[nx]));
                        high = std::max(high, int(near[nx]));
                    }
                }
                worst = std::max({worst, low - int(row[x]), int(row[x]) - high});
            }
        }
        return worst;
    };
    return std::max(oneWay(a, b), oneWay(b, a));
}

// Grey levels a pixel may lie outside its neighbours' range: the two writers embed the same
// outlines with different hinting tables and give a picture's edge to poppler differently,
// which it shades slightly differently.
constexpr int kShadingTolerance = 64;

} // namespace

class TestPdfFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void pagesMatchQPaintersToATenthOfAMillimetre();
    void aTextMovedByTwoTenths_isCaught();
    void textCairoCannotPlace_leavesTheFileToQPainter();
    void tabsAndBreaks_areSpacesAsDrawTextMakesThem();

private:
    QTemporaryDir m_dir;
};

void TestPdfFile::initTestCase()
{
    QVERIFY(QFontDatabase::addApplicationFont(QStringLiteral(ZIPCODE_FONT_PATH)) >= 0);
    if (QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        QSKIP("poppler-utils are not installed");
}

void TestPdfFile::pagesMatchQPaintersToATenthOfAMillimetre()
{
    const ReportDocument document = sampleDocument();
    const QString expected = m_dir.filePath(QStringLiteral("qpainter.pdf"));
    const QString actual = m_dir.filePath(QStringLiteral("written.pdf"));
    QVERIFY(writeThroughQPainter(document, expected));
    QString error;
    QVERIFY2(ReportPainter::writePdf(document, actual, &error), qPrintable(error));
    // The file is cairo's, not QPainter's again.
    QVERIFY(run(QStringLiteral("pdfinfo"), {actual}).contains(QStringLiteral("cairo")));

    for (int page = 1; page <= document.pages.size(); ++page) {
        const int worst = worstDifference(rendered(expected, page), rendered(actual, page));
        QVERIFY2(worst <= kShadingTolerance,
                 qPrintable(QStringLiteral("page %1: %2 grey levels").arg(page).arg(worst)));
    }

    // Text stays text, each word where QPainter puts it, and every font is embedded.
    QList<QSizeF> sizes;
    const QList<PdfWord> before = pdfWords(expected, &sizes);
    const QList<PdfWord> after = pdfWords(actual, &sizes);
    QCOMPARE(sizes.size(), 2 * document.pages.size());
    QCOMPARE(sizes[0], sizes[document.pages.size()]);
    QCOMPARE(after.size(), before.size());
    QVERIFY(findWord(after, QStringLiteral("Ивановичу,"), 1));
    QVERIFY(findWord(after, QStringLiteral("190000"), 1));
    for (int i = 0; i < before.size(); ++i) {
        const QString where =
            QStringLiteral("%1 / %2 on page %3: %4 mm")
                .arg(before[i].text, after[i].text)
                .arg(before[i].page)
                .arg(QLineF(before[i].mm.topLeft(), after[i].mm.topLeft()).length());
        QVERIFY2(after[i].text == before[i].text, qPrintable(where));
        QVERIFY2(qAbs(after[i].mm.left() - before[i].mm.left()) < 0.1 &&
                     qAbs(after[i].mm.top() - before[i].mm.top()) < 0.1 &&
                     qAbs(after[i].mm.right() - before[i].mm.right()) < 0.1 &&
                     qAbs(after[i].mm.bottom() - before[i].mm.bottom()) < 0.1,
                 qPrintable(where));
    }
    const QStringList fonts =
        run(QStringLiteral("pdffonts"), {actual}).split(u'\n', Qt::SkipEmptyParts).mid(2);
    QVERIFY(fonts.size() >= 3);
    for (const QString& line : fonts) {
        // name type encoding emb sub uni object ID
        const QStringList columns = line.split(u' ', Qt::SkipEmptyParts);
        QVERIFY2(columns.size() >= 7 && columns[columns.size() - 5] == QLatin1String("yes"),
                 qPrintable(line));
    }
}

void TestPdfFile::aTextMovedByTwoTenths_isCaught()
{
    // The comparison above must see a text 0.2 mm off, in the picture and in the word boxes.
    const ReportDocument document = sampleDocument();
    ReportDocument moved = document;
    moved.pages[0].ops[0].rect.translate(0.2, 0);
    const QString expected = m_dir.filePath(QStringLiteral("qpainter-moved.pdf"));
    const QString actual = m_dir.filePath(QStringLiteral("written-moved.pdf"));
    QVERIFY(writeThroughQPainter(document, expected));
    QString error;
    QVERIFY2(ReportPainter::writePdf(moved, actual, &error), qPrintable(error));
    QVERIFY(worstDifference(rendered(expected, 1), rendered(actual, 1)) > kShadingTolerance);
    QCOMPARE(worstDifference(rendered(expected, 2), rendered(actual, 2)) > kShadingTolerance,
             false);
    QList<QSizeF> sizes;
    const QList<PdfWord> wordsBefore = pdfWords(expected, &sizes);
    const QList<PdfWord> wordsAfter = pdfWords(actual, &sizes);
    const PdfWord* before = findWord(wordsBefore, QStringLiteral("Кому:"), 0);
    const PdfWord* after = findWord(wordsAfter, QStringLiteral("Кому:"), 0);
    QVERIFY(before && after);
    QVERIFY(qAbs(after->mm.left() - before->mm.left()) > 0.1);
}

void TestPdfFile::textCairoCannotPlace_leavesTheFileToQPainter()
{
    // QPainter strikes a text out by a rule of its own: a first page with such a text goes to
    // QPainter with the whole file.
    ReportDocument document = sampleDocument();
    document.pages[0].ops[0].font.setStrikeOut(true);
    const QString file = m_dir.filePath(QStringLiteral("tab.pdf"));
    QString error;
    QVERIFY2(ReportPainter::writePdf(document, file, &error), qPrintable(error));
    const QString info = run(QStringLiteral("pdfinfo"), {file});
    QVERIFY2(info.contains(QStringLiteral("Qt")) && !info.contains(QStringLiteral("cairo")),
             qPrintable(info));
    QList<QSizeF> sizes;
    const QList<PdfWord> words = pdfWords(file, &sizes);
    QCOMPARE(sizes.size(), document.pages.size());
    QVERIFY(findWord(words, QStringLiteral("Иванову"), 0));
}

void TestPdfFile::tabsAndBreaks_areSpacesAsDrawTextMakesThem()
{
    ReportDocument document = sampleDocument();
    document.pages[0].ops[0].lines = QStringList{QStringLiteral("Кому:\tИванову\rИвану")};
    document.pages[1].ops[0].lines = QStringList{QStringLiteral("Кому: Иванову Ивану")};
    const QString expected = m_dir.filePath(QStringLiteral("qpainter-tab.pdf"));
    const QString actual = m_dir.filePath(QStringLiteral("written-tab.pdf"));
    QVERIFY(writeThroughQPainter(document, expected));
    QString error;
    QVERIFY2(ReportPainter::writePdf(document, actual, &error), qPrintable(error));
    QVERIFY(run(QStringLiteral("pdfinfo"), {actual}).contains(QStringLiteral("cairo")));
    for (int page = 1; page <= document.pages.size(); ++page)
        QVERIFY(worstDifference(rendered(expected, page), rendered(actual, page)) <=
                kShadingTolerance);
}

QTEST_MAIN(TestPdfFile)
#include "tst_pdffile.moc"
