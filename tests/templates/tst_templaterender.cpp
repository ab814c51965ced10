/*
 * Checks that envelope templates render into pages of draw operations, one page per recipient the
 * cursor's filter leaves, and that the batch export turns them into a PDF or refuses bad input.
 * Each test builds a RenderFixture: a base folder with the C4 template copied in, one sender and
 * six recipients, of which five are marked. It then calls either TemplateRenderer::render with the
 * recipients cursor and the sender data, or EnvelopeBatchExport::run with an argument list.
 * Rendered pages are inspected by element name through DocumentPage::find. Written PDFs are read
 * back with the external pdfinfo and pdftotext tools, which must be on the path.
 */
#include "../envelopes/envelopefixture.h"
#include "envelopes/envelopebatchexport.h"
#include "report/reportdocument.h"
#include "report/reportpainter.h"
#include "templates/builtinc4layout.h"
#include "templates/reporttemplate.h"
#include "templates/templatefile.h"
#include "templates/templaterenderer.h"
#include "templates/templatewriter.h"

#include <QFile>
#include <QFontDatabase>
#include <QProcess>
#include <QTest>
#include <QTextStream>

#include <sys/stat.h>

namespace {

const QString kC4 = QStringLiteral("С4_324х229mm.fr3");

// A base folder with the installed C4 template, five marked recipients, one unmarked, and
// one sender.
class RenderFixture : public EnvelopeFixture
{
public:
    // Does nothing more when the base fixture is invalid, so every test checks isValid() before
    // using it. Otherwise it copies the template from C4_TEMPLATE_PATH into the base folder under
    // the name kC4 and adds the sender and recipients.
    RenderFixture()
    {
        if (!isValid())
            return;
        QFile::copy(QStringLiteral(C4_TEMPLATE_PATH), QDir(baseFolder()).filePath(kC4));
        addSender(QStringLiteral("ООО Ромашка"), true);
        // Recipients 1 to 5 are marked "True" and get indexes 101001 to 101005. For example, i = 3
        // gives "Получатель 3" with index "101003".
        for (int i = 1; i <= 5; ++i)
            addRecipient(QStringLiteral("Получатель %1").arg(i), QStringLiteral("10100%1").arg(i),
                         QStringLiteral("Адрес %1").arg(i), QStringLiteral("True"));
        // The only unmarked recipient. Its name must be absent from any output made after
        // filterMarked().
        addRecipient(QStringLiteral("Не отмечен"), QStringLiteral("999999"), QStringLiteral("—"),
                     QStringLiteral("False"));
    }
    QString templatePath() const { return QDir(baseFolder()).filePath(kC4); }
    // Sets the filter expression and then switches filtering on, so the recipients cursor shows
    // only the five marked rows.
    void filterMarked()
    {
        tdm().Klient()->setFilter(QStringLiteral("MetPrint='True'"));
        tdm().Klient()->setFiltered(true);
    }
};

// Stores pdfinfo's standard output in *info and returns pdftotext's layout-preserving text, which
// is written to standard output by the "-" argument. Each tool gets up to 60 seconds. If a tool
// cannot run, its output is empty, so the callers' contains() checks fail instead of hanging.
QString pdfText(const QString& fileName, QString* info)
{
    QProcess pdfinfo;
    pdfinfo.start(QStringLiteral("pdfinfo"), {fileName});
    pdfinfo.waitForFinished(60000);
    *info = QString::fromUtf8(pdfinfo.readAllStandardOutput());
    QProcess text;
    text.start(QStringLiteral("pdftotext"),
               {QStringLiteral("-layout"), fileName, QStringLiteral("-")});
    text.waitForFinished(60000);
    return QString::fromUtf8(text.readAllStandardOutput());
}

// Returns only whether the save succeeded; the error text is dropped.
bool writeTemplate(const QString& fileName, const ReportTemplate& report)
{
    QString error;
    return TemplateFile::save(report, fileName, &error);
}

} // namespace

class TemplateRenderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void c4Template_givesOnePagePerFilteredRecipient();
    void c4Template_pdfHasFiveEnvelopePages();
    void missingTemplate_givesOneEmptyPage();
    void barcodesAndLines_areLaidOut_data();
    void barcodesAndLines_areLaidOut();
    void batch_exportsTemplateEnvelopes();
    void batch_refusesMissingOrBrokenTemplate();
};

// Registers the stencil-digit font from ZIPCODE_FONT_PATH, so the "ZIPcode" family checked below
// can be resolved. A negative id means the font failed to load.
void TemplateRenderTest::initTestCase()
{
    QVERIFY(QFontDatabase::addApplicationFont(QStringLiteral(ZIPCODE_FONT_PATH)) >= 0);
}

void TemplateRenderTest::c4Template_givesOnePagePerFilteredRecipient()
{
    RenderFixture f;
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    f.filterMarked();
    Cursor& klient = *f.tdm().Klient();
    // Moves the cursor away from its start, so the last check can show that rendering puts the
    // cursor back where it found it.
    klient.moveTo(2);
    const QString current = klient.text(QStringLiteral("Name"));

    ReportDocument document;
    QString error;
    QCOMPARE(
        TemplateRenderer::render(f.templatePath(), klient, *f.tdm().MyData(), &document, &error),
        TemplateReader::Result::Loaded);
    // One page for each of the five marked recipients; the unmarked one is filtered out.
    QCOMPARE(document.pages.size(), 5);
    // The page size is in millimetres, C4 in landscape, and the page layout reports the same full
    // size.
    QCOMPARE(document.page.size, QSizeF(324, 229));
    QCOMPARE(document.page.pageLayout().fullRect(QPageLayout::Millimeter).size().toSize(),
             QSize(324, 229));
    for (int i = 0; i < 5; ++i) {
        const DocumentPage& page = document.pages[i];
        QCOMPARE(page.find(QStringLiteral("SenderName"))->text(), QStringLiteral("ООО Ромашка"));
        QCOMPARE(page.find(QStringLiteral("RecipientName"))->text(),
                 QStringLiteral("Получатель %1").arg(i + 1));
        // The index twice: in the frame and in stencil digits.
        const QString index = QStringLiteral("10100%1").arg(i + 1);
        // The same index is looked up under two element names, the framed box and the stencil
        // digits.
        const DrawOp* framed = page.find(QStringLiteral("RecipientIndex"));
        const DrawOp* stencil = page.find(QStringLiteral("StencilIndex"));
        QCOMPARE(framed->text(), index);
        QCOMPARE(stencil->text(), index);
        QCOMPARE(stencil->font.family(), QStringLiteral("ZIPcode"));
        // Band positions print from the printable area's corner (10 mm margins).
        QCOMPARE(framed->rect.topLeft(), QPointF(189.7, 187.9));
        QCOMPARE(page.find(QStringLiteral("SenderIndexFrame"))->kind, DrawOp::Kind::Rectangle);
        // The empty picture draws nothing, so the sender's index under its box shows.
        QVERIFY(!page.find(QStringLiteral("Picture")));
    }
    // The recipients cursor is back where it was.
    QCOMPARE(klient.text(QStringLiteral("Name")), current);
}

void TemplateRenderTest::c4Template_pdfHasFiveEnvelopePages()
{
    RenderFixture f;
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    f.filterMarked();
    ReportDocument document;
    QString error;
    TemplateRenderer::render(f.templatePath(), *f.tdm().Klient(), *f.tdm().MyData(), &document,
                             &error);
    const QString pdf = QDir(f.baseFolder()).filePath(QStringLiteral("out.pdf"));
    QVERIFY2(ReportPainter::writePdf(document, pdf, &error), qPrintable(error));
    QString info;
    const QString text = pdfText(pdf, &info);
    QVERIFY2(info.contains(QStringLiteral("Pages:           5")), qPrintable(info));
    // 324 x 229 mm in points.
    QVERIFY2(info.contains(QStringLiteral("Page size:       918 x 649 pts")), qPrintable(info));
    for (int i = 1; i <= 5; ++i)
        QVERIFY(text.contains(QStringLiteral("Получатель %1").arg(i)));
    QCOMPARE(text.count(QStringLiteral("ООО Ромашка")), 10); // two sender names per envelope
    QVERIFY(!text.contains(QStringLiteral("Не отмечен")));
}

void TemplateRenderTest::missingTemplate_givesOneEmptyPage()
{
    RenderFixture f;
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    ReportDocument document;
    QString error;
    QCOMPARE(TemplateRenderer::render(QDir(f.baseFolder()).filePath(QStringLiteral("нет.fr3")),
                                      *f.tdm().Klient(), *f.tdm().MyData(), &document, &error),
             TemplateReader::Result::Missing);
    // A missing template is not reported as an error. The error text stays empty and the document
    // still gets one page with no draw operations.
    QVERIFY(error.isEmpty());
    QCOMPARE(document.pages.size(), 1);
    QVERIFY(document.pages.first().ops.isEmpty());
}

void TemplateRenderTest::barcodesAndLines_areLaidOut_data()
{
    // Each row gives a symbology, the element text (a literal or a bracketed field reference),
    // whether it can be encoded, and the human-readable line expected under the bars.
    QTest::addColumn<int>("symbology");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("encodes");
    QTest::addColumn<QString>("printed");
    // The field reference resolves against the first filtered recipient, whose index is 101001.
    QTest::newRow("code128 of a field") << int(TemplateElement::Symbology::Code128)
                                        << "[RDS_REPORT_HEADER.\"IndexPost\"]" << true << "101001";
    // Twelve digits go in and the check digit 3 is appended. The odd positions sum to 4+0+2+4+6+8
    // = 24, the even positions to 3×(6+1+3+5+7+9) = 93, and the total is 117, so the check digit
    // is (10 − 7) mod 10 = 3.
    QTest::newRow("ean13 adds check digit")
        << int(TemplateElement::Symbology::Ean13) << "460123456789" << true << "4601234567893";
    // The value is read from the sender's data rather than from the recipient cursor.
    QTest::newRow("qr") << int(TemplateElement::Symbology::QrCode)
                        << "[RDS_REPORT_MYDATA.\"Adres\"]" << true << "Санкт-Петербург, Невский, 1";
    // Letters cannot be EAN-13 encoded, so nothing is expected on the printed line.
    QTest::newRow("ean13 of letters")
        << int(TemplateElement::Symbology::Ean13) << "abc" << false << "";
}

void TemplateRenderTest::barcodesAndLines_areLaidOut()
{
    QFETCH(int, symbology);
    QFETCH(QString, text);
    QFETCH(bool, encodes);
    QFETCH(QString, printed);
    RenderFixture f;
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    f.filterMarked();
    ReportTemplate t;
    // A hand-built template with one band, holding a 60 × 30 barcode and a horizontal line of zero
    // height. It is saved to a file so it goes through the same loading path as a real template.
    t.bandHeight = 60;
    TemplateElement bar;
    bar.kind = TemplateElement::Kind::Barcode;
    bar.name = QStringLiteral("Bar");
    bar.rect = QRectF(10, 10, 60, 30);
    bar.text = text;
    bar.symbology = TemplateElement::Symbology(symbology);
    TemplateElement line;
    line.kind = TemplateElement::Kind::Line;
    line.name = QStringLiteral("Line");
    line.rect = QRectF(5, 50, 100, 0);
    line.penWidth = 0.5;
    t.elements = {bar, line};
    const QString path = QDir(f.baseFolder()).filePath(QStringLiteral("bar.fr3"));
    QVERIFY(writeTemplate(path, t));

    ReportDocument document;
    QString error;
    QCOMPARE(
        TemplateRenderer::render(path, *f.tdm().Klient(), *f.tdm().MyData(), &document, &error),
        TemplateReader::Result::Loaded);
    const DocumentPage& page = document.pages.first();
    const DrawOp* barOp = page.find(QStringLiteral("Bar"));
    QVERIFY(barOp);
    if (encodes) {
        QCOMPARE(barOp->kind, DrawOp::Kind::Barcode);
        // More than ten bars, each inside the element's box within 1e-6 to allow for rounding.
        QVERIFY(barOp->bars.size() > 10);
        QCOMPARE(barOp->lines.value(0), printed);
        const QRectF box = barOp->rect;
        for (const QRectF& b : barOp->bars)
            QVERIFY(box.adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(b));
    } else {
        // Nothing to scan: the reason is printed in the box instead.
        QCOMPARE(barOp->kind, DrawOp::Kind::Text);
        QVERIFY(barOp->text().startsWith(QStringLiteral("Штрихкод")));
    }
    const DrawOp* lineOp = page.find(QStringLiteral("Line"));
    QCOMPARE(lineOp->kind, DrawOp::Kind::Line);
    // The line placed at (5, 50) lands at (15, 60), shifted by the 10 mm margins like the band
    // positions in the C4 test.
    QCOMPARE(lineOp->rect, QRectF(15, 60, 100, 0));
}

void TemplateRenderTest::batch_exportsTemplateEnvelopes()
{
    RenderFixture f;
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    // Closes the fixture's tables before the export opens the same base folder by itself.
    f.close();
    const QString pdf = QDir(f.baseFolder()).filePath(QStringLiteral("batch.pdf"));
    const QString previous = QDir::currentPath();
    // The template is passed by bare name and resolved from the working directory. The previous
    // directory is restored right after the run, before any check can return early.
    QDir::setCurrent(f.baseFolder());
    QString errText;
    QTextStream err(&errText);
    // Arguments: the "FR" mode, the template, the output PDF and the base folder. Messages are
    // collected in errText for the failure output.
    const int code =
        EnvelopeBatchExport::run({QStringLiteral("FR"), kC4, pdf, f.baseFolder()}, err);
    QDir::setCurrent(previous);
    err.flush();
    QVERIFY2(code == EnvelopeBatchExport::Success, qPrintable(errText));
    QString info;
    const QString text = pdfText(pdf, &info);
    QVERIFY2(info.contains(QStringLiteral("Pages:           5")), qPrintable(info));
    QVERIFY(text.contains(QStringLiteral("Получатель 3")));
}

void TemplateRenderTest::batch_refusesMissingOrBrokenTemplate()
{
    RenderFixture f;
    QVERIFY2(f.isValid(), qPrintable(f.error()));
    f.close();
    QFile broken(QDir(f.baseFolder()).filePath(QStringLiteral("broken.fr3")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    // Truncated JSON, so the file exists but cannot be parsed.
    broken.write("{\"format\":");
    broken.close();
    // A pipe, as a template or as a template's picture, is refused at once: nothing would
    // ever write into it.
    const QDir base(f.baseFolder());
    // Named pipes made with owner-only access. A return value of 0 means each pipe was created.
    QCOMPARE(
        ::mkfifo(QFile::encodeName(base.filePath(QStringLiteral("pipe.fr3"))).constData(), 0600),
        0);
    QCOMPARE(
        ::mkfifo(QFile::encodeName(base.filePath(QStringLiteral("pipe.png"))).constData(), 0600),
        0);
    // The built-in C4 layout with every picture element pointed at the pipe. The template itself
    // is valid, so only the picture can make the export fail.
    ReportTemplate withPipe = builtInC4Layout();
    for (TemplateElement& element : withPipe.elements) {
        if (element.kind == TemplateElement::Kind::Picture)
            element.pictureFile = QStringLiteral("pipe.png");
    }
    QFile pictured(base.filePath(QStringLiteral("picture.fr3")));
    QVERIFY(pictured.open(QIODevice::WriteOnly));
    pictured.write(TemplateWriter::write(withPipe));
    pictured.close();
    const QString pdf = QDir(f.baseFolder()).filePath(QStringLiteral("batch.pdf"));
    const QString previous = QDir::currentPath();
    QDir::setCurrent(f.baseFolder());
    // Four cases: a missing file, an unparsable one, a pipe as the template, and a template whose
    // picture is a pipe.
    for (const QString& name : {QStringLiteral("нет.fr3"), QStringLiteral("broken.fr3"),
                                QStringLiteral("pipe.fr3"), QStringLiteral("picture.fr3")}) {
        QString errText;
        QTextStream err(&errText);
        const int code =
            EnvelopeBatchExport::run({QStringLiteral("FR"), name, pdf, f.baseFolder()}, err);
        err.flush();
        QCOMPARE(code, int(EnvelopeBatchExport::Failed));
        // The message must name the file at fault: the picture pipe for picture.fr3, and the
        // template itself in the other cases.
        QVERIFY2(errText.contains(name.startsWith(u"picture") ? QStringLiteral("pipe.png") : name),
                 qPrintable(errText));
        // The same output path is used in every pass, so this check shows that no failed run
        // leaves a PDF behind.
        QVERIFY(!QFile::exists(pdf));
    }
    QDir::setCurrent(previous);
}

QTEST_MAIN(TemplateRenderTest)
#include "tst_templaterender.moc"
