/*
 * Checks the fixed envelope layouts C6, DL, C5 and C4 without a printer: category line text, page
 * setup, element positions and drawing order, hide options, text sizing, painting order and logo
 * loading. Helpers build one recipient row and one sender row as hashes and feed them through
 * ListRowSource into a layout's document(). The DrawOps of the first page are then read back by
 * element name. Positions are compared with envelopeElements(), whose rect is indexed by the
 * envelope type, so the data rows carry the type as an int and makeLayout maps it back to a layout
 * class. The pixel test paints a page with ReportPainter at 10 dots per millimetre.
 */
#include "envelopes/categoryline.h"
#include "envelopes/envelopegeometry.h"
#include "envelopes/tformview.h"
#include "envelopes/tformviewc4.h"
#include "envelopes/tformviewc5.h"
#include "envelopes/tformviewdl.h"
#include "tests/report/listrowsource.h"

#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include "report/reportpainter.h"
#include "report/textmeasure.h"

#include <memory>

namespace {

// The order of DrawOps on a page when a logo is loaded. The logo G1 comes last, and hideOptions
// expects one op fewer when no logo is loaded.
const QStringList kDrawingOrder =
    QStringLiteral("K1 S5 R6 R2 S2 S9 S1 S4 R1 R5 R10 S3 R11 R12 R3 R7 R4 R8 R9 S8 M1 M2 Z1 Z2 "
                   "S7 S6 S13 S11 R13 S10 S12 Z3 G1")
        .split(u' ');

// Marks are strings, and only exactly «True» counts (see categoryLine_data). MetPrint is always
// True. The defaults give a short address and no marks.
QVariantHash recipient(const QString& name, const QString& adres = QStringLiteral("ул. Ленина, 1"),
                       const QString& zakaz = QStringLiteral("False"),
                       const QString& opis = QStringLiteral("False"),
                       const QString& uved = QStringLiteral("False"))
{
    return {{QStringLiteral("Name"), name},      {QStringLiteral("IndexPost"), "101000"},
            {QStringLiteral("Adres"), adres},    {QStringLiteral("MetZakaz"), zakaz},
            {QStringLiteral("MetOpis"), opis},   {QStringLiteral("MetUvedomlenie"), uved},
            {QStringLiteral("MetPrint"), "True"}};
}

QVariantHash senderRow(const QString& name = QStringLiteral("ООО Ромашка"))
{
    return {{QStringLiteral("Name"), name},
            {QStringLiteral("IndexPost"), "190000"},
            {QStringLiteral("Adres"), QStringLiteral("Санкт-Петербург, Невский пр., 1")}};
}

// Casts the int from the test data back to EnvelopeType. Any value outside the four cases gives
// nullptr.
std::unique_ptr<EnvelopeLayout> makeLayout(int type)
{
    switch (EnvelopeType(type)) {
    case EnvelopeType::C6:
        return std::make_unique<TFormView>();
    case EnvelopeType::DL:
        return std::make_unique<TFormViewDL>();
    case EnvelopeType::C5:
        return std::make_unique<TFormViewC5>();
    case EnvelopeType::C4:
        return std::make_unique<TFormViewC4>();
    }
    return nullptr;
}

// senders.first() positions the sender cursor before document() reads it. QList::value returns a
// default page if the document has none.
DocumentPage onePage(EnvelopeLayout& layout, const QVariantHash& row,
                     const QVariantHash& from = senderRow())
{
    ListRowSource rows(QList<QVariantHash>{row});
    ListRowSource senders(QList<QVariantHash>{from});
    senders.first();
    const ReportDocument document = layout.document(rows, senders);
    return document.pages.value(0);
}

// Writes a solid-colour BMP of the given pixel size into dir and returns its path, so picture size
// and colour can identify which file was loaded.
QString bmp(const QTemporaryDir& dir, const QString& name, const QColor& colour, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = dir.filePath(name);
    image.save(path, "BMP");
    return path;
}

} // namespace

class TestEnvelopeLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void categoryLine_data();
    void categoryLine();
    void categoryLinePrintedPerRecipient();
    void pagesAndElements_data();
    void pagesAndElements();
    void hideOptions_data();
    void hideOptions();
    void sizing();
    void drawingOrder_linesOverNameBox_logoOverAll();
    void logoChoice_andUnreadableLogoFails();
};

void TestEnvelopeLayout::initTestCase()
{
#ifdef ZIPCODE_FONT_PATH
    // The font is registered only when the build defines the path.
    QFontDatabase::addApplicationFont(QStringLiteral(ZIPCODE_FONT_PATH));
#endif
}

void TestEnvelopeLayout::categoryLine_data()
{
    QTest::addColumn<QString>("zakaz");
    QTest::addColumn<QString>("opis");
    QTest::addColumn<QString>("uved");
    QTest::addColumn<QString>("expected");
    const QString T = QStringLiteral("True"), F = QStringLiteral("False");
    // Holds a carriage return between its two parts. categoryLinePrintedPerRecipient shows it
    // drawn as two lines.
    const QString valuable =
        QStringLiteral(" С объявленной ценностью\r ____ рублей описью во вложении");
    QTest::newRow("registered") << T << F << F << QStringLiteral(" заказное");
    QTest::newRow("registered, notification")
        << T << F << T << QStringLiteral(" заказное с уведомлением");
    // Valuable replaces registered rather than adding to it.
    QTest::newRow("valuable wins over registered") << T << T << F << valuable;
    QTest::newRow("valuable alone") << F << T << F << valuable;
    QTest::newRow("valuable, notification")
        << F << T << T << valuable + QStringLiteral(" с уведомлением");
    QTest::newRow("registered, valuable, notification")
        << T << T << T << valuable + QStringLiteral(" с уведомлением");
    QTest::newRow("notification alone") << F << F << T << QStringLiteral(" с уведомлением");
    QTest::newRow("nothing") << F << F << F << QString();
    // Only the exact string «True» counts: lower case, a trailing space or an empty string each
    // give no line.
    QTest::newRow("only exactly True counts")
        << QStringLiteral("true") << QStringLiteral("TRUE ") << QString() << QString();
}

void TestEnvelopeLayout::categoryLine()
{
    QFETCH(QString, zakaz);
    QFETCH(QString, opis);
    QFETCH(QString, uved);
    QFETCH(QString, expected);
    QCOMPARE(CategoryLine::text(zakaz, opis, uved), expected);
}

void TestEnvelopeLayout::categoryLinePrintedPerRecipient()
{
    // Each envelope's K1 is rewritten from its own row; the valuable text takes two lines.
    TFormViewC4 layout;
    // Row А is registered, Б is valuable with notification, В has no marks, which gives three
    // pages.
    ListRowSource rows({recipient(QStringLiteral("А"), {}, QStringLiteral("True")),
                        recipient(QStringLiteral("Б"), {}, QStringLiteral("False"),
                                  QStringLiteral("True"), QStringLiteral("True")),
                        recipient(QStringLiteral("В"))});
    ListRowSource senders(QList<QVariantHash>{senderRow()});
    const ReportDocument document = layout.document(rows, senders);
    QCOMPARE(document.pages.size(), 3);
    const DrawOp* first = document.pages[0].find(QStringLiteral("K1"));
    QCOMPARE(first->lines, QStringList{QStringLiteral(" заказное")});
    // The category text is drawn underlined.
    QVERIFY(first->font.underline());
    const DrawOp* second = document.pages[1].find(QStringLiteral("K1"));
    QCOMPARE(second->lines,
             (QStringList{QStringLiteral(" С объявленной ценностью"),
                          QStringLiteral(" ____ рублей описью во вложении с уведомлением")}));
    // C4's box is one line high: it grows downward for the second line.
    QVERIFY(second->rect.height() > 6.1 + 1);
    // The unmarked row's K1 is empty and not left over from the page before.
    QCOMPARE(document.pages[2].find(QStringLiteral("K1"))->text(), QString());
}

void TestEnvelopeLayout::pagesAndElements_data()
{
    QTest::addColumn<int>("type");
    // Expected page size in millimetres, width by height, landscape.
    QTest::addColumn<QSizeF>("pageSize");
    QTest::addColumn<QString>("reportName");
    QTest::newRow("C6") << int(EnvelopeType::C6) << QSizeF(162, 114) << QStringLiteral("QRC6");
    QTest::newRow("DL") << int(EnvelopeType::DL) << QSizeF(220, 110) << QStringLiteral("QRDL");
    QTest::newRow("C5") << int(EnvelopeType::C5) << QSizeF(229, 162) << QStringLiteral("QRC5");
    QTest::newRow("C4") << int(EnvelopeType::C4) << QSizeF(324, 229) << QStringLiteral("QRC4");
}

void TestEnvelopeLayout::pagesAndElements()
{
    QFETCH(int, type);
    QFETCH(QSizeF, pageSize);
    QFETCH(QString, reportName);
    auto layout = makeLayout(type);
    QCOMPARE(layout->report().name(), reportName);
    const ReportPageSetup& page = layout->report().page();
    QCOMPARE(page.orientation, QPageLayout::Landscape);
    QCOMPARE(page.margins, QMarginsF(5, 5, 5, 5));
    QCOMPARE(page.copies, 1);
    // The printer's page: landscape, the envelope's size.
    const QSizeF printed = page.pageLayout().fullRectPoints().size() * (25.4 / 72);
    QVERIFY2(qAbs(printed.width() - pageSize.width()) < 1 &&
                 qAbs(printed.height() - pageSize.height()) < 1,
             qPrintable(QStringLiteral("%1 x %2").arg(printed.width()).arg(printed.height())));

    QString logoError;
    QTemporaryDir dir;
    QVERIFY(
        layout->prepare({}, {}, bmp(dir, QStringLiteral("l.bmp"), Qt::red, {4, 4}), &logoError));
    const DocumentPage envelope = onePage(*layout, recipient(QStringLiteral("Иванов")));
    QStringList order;
    for (const DrawOp& op : envelope.ops)
        order.append(op.element);
    QCOMPARE(order, kDrawingOrder);

    // Every element where the table puts it, from the envelope's edges; boxes that follow
    // their text keep their left edge, top and height.
    for (const EnvelopeElementDef& def : envelopeElements()) {
        const DrawOp* op = envelope.find(QString::fromLatin1(def.name));
        // def.rect is indexed by the type value.
        const QRectF expected = def.rect[type];
        QVERIFY2(qAbs(op->rect.left() - expected.left()) < 1e-6 &&
                     qAbs(op->rect.top() - expected.top()) < 1e-6,
                 def.name);
        // Text ops of these styles take their width from their text, so for them only left and top
        // are compared. Category boxes are excepted as well.
        const bool followsText =
            op->kind == DrawOp::Kind::Text && (def.style == EnvelopeElementDef::Style::Label ||
                                               def.style == EnvelopeElementDef::Style::Caption ||
                                               def.style == EnvelopeElementDef::Style::OneLineData);
        if (!followsText && def.style != EnvelopeElementDef::Style::Category)
            QVERIFY2(qAbs(op->rect.width() - expected.width()) < 1e-6, def.name);
        // Every text op is drawn black on white.
        if (op->kind == DrawOp::Kind::Text) {
            QCOMPARE(op->background, QColor(Qt::white));
            QCOMPARE(op->color, QColor(Qt::black));
        }
    }
    const DrawOp* stencil = envelope.find(QStringLiteral("Z3"));
    QCOMPARE(stencil->font.family(), QStringLiteral("ZIPcode"));
    QCOMPARE(stencil->font.pointSizeF(), 52.0);
    QCOMPARE(stencil->text(), QStringLiteral("101000"));
    QCOMPARE(envelope.find(QStringLiteral("R13"))->alignment, Qt::AlignHCenter);
    QCOMPARE(envelope.find(QStringLiteral("S1"))->text(), QStringLiteral("От  кого"));
    QCOMPARE(envelope.find(QStringLiteral("R12"))->penWidth, 0.53);
    QCOMPARE(envelope.find(QStringLiteral("R3"))->rect.height(), 0.53);
}

void TestEnvelopeLayout::hideOptions_data()
{
    QTest::addColumn<bool>("komu");
    QTest::addColumn<bool>("otkogo");
    QTest::newRow("nothing hidden") << false << false;
    QTest::newRow("recipient hidden") << true << false;
    QTest::newRow("sender hidden") << false << true;
    QTest::newRow("both hidden") << true << true;
}

void TestEnvelopeLayout::hideOptions()
{
    QFETCH(bool, komu);
    QFETCH(bool, otkogo);
    const QStringList recipientTexts{"R2", "R6", "R13", "Z3"};
    const QStringList senderTexts{"S2", "S5", "S13"};
    TFormViewC5 layout;
    // A run with everything hidden first: the next preparation must set every colour again.
    QVERIFY(layout.prepare({true, true, false}, {}, {}, nullptr));
    QVERIFY(layout.prepare({komu, otkogo, false}, {}, {}, nullptr));
    const DocumentPage page =
        onePage(layout, recipient(QStringLiteral("Иванов"), QStringLiteral("ул. Ленина, 1"),
                                  QStringLiteral("True")));
    // No logo file was given, so G1 is absent.
    QCOMPARE(page.ops.size(), kDrawingOrder.size() - 1); // no logo loaded
    for (const DrawOp& op : page.ops) {
        if (op.kind != DrawOp::Kind::Text) {
            // Non-text ops must still draw something: a fill or a pen.
            QVERIFY2(op.fill.isValid() || op.penWidth > 0, qPrintable(op.element));
            continue;
        }
        const bool hidden = (komu && recipientTexts.contains(op.element)) ||
                            (otkogo && senderTexts.contains(op.element));
        // White on a white background hides a text while keeping its place.
        QCOMPARE(op.color, hidden ? QColor(Qt::white) : QColor(Qt::black));
        // A hidden text still takes its place, with its text, white on white.
        QVERIFY2(!op.text().isEmpty(), qPrintable(op.element));
        QCOMPARE(op.background, QColor(Qt::white));
    }
}

void TestEnvelopeLayout::sizing()
{
    TFormView layout;
    const QString longName = QStringLiteral("Общество с ограниченной ответственностью Ромашка");
    const QString longAddress =
        QStringLiteral("Российская Федерация, Московская область, город Одинцово, улица "
                       "Маршала Жукова, дом 10, корпус 2, квартира 345, подъезд 4, этаж 5");
    const DocumentPage page =
        onePage(layout, recipient(longName, longAddress), senderRow(longName));

    // The sender name runs on to the right, one line, past the bar under it.
    const DrawOp* name = page.find(QStringLiteral("S2"));
    // A single unwrapped line even for the long name.
    QCOMPARE(name->lines, QStringList{longName});
    QVERIFY(name->rect.right() > page.find(QStringLiteral("S3"))->rect.right());
    // Its box starts at 21.9 mm.
    QCOMPARE(name->rect.left(), 21.9);

    // The recipient name and address wrap at spaces inside their boxes and are cut off.
    TextMeasure measure;
    for (const char* element : {"R2", "R6"}) {
        const DrawOp* box = page.find(QString::fromLatin1(element));
        // The lines fit within the box height, and each line fits the box width, measured with
        // TextMeasure.
        QVERIFY2(box->lines.size() * box->lineHeight <= box->rect.height() + 1e-6, element);
        for (const QString& line : box->lines)
            QVERIFY2(measure.width(box->font, line) <= box->rect.width(), qPrintable(line));
    }
    const DrawOp* address = page.find(QStringLiteral("R6"));
    QVERIFY(address->lines.size() >= 2);
    // Cut rather than squeezed: the printed lines form a prefix of the address that is shorter
    // than the whole.
    QVERIFY(address->lines.join(u' ').size() < longAddress.size()); // the rest is cut off
    QVERIFY(longAddress.startsWith(address->lines.join(u' ')));
    // The address box height stays at 20.9 mm whatever the text.
    QCOMPARE(address->rect.height(), 20.9);
}

void TestEnvelopeLayout::drawingOrder_linesOverNameBox_logoOverAll()
{
    TFormView layout;
    QTemporaryDir dir;
    // A logo far larger than its box, red.
    QVERIFY(layout.prepare({}, {}, bmp(dir, QStringLiteral("logo.bmp"), Qt::red, {2000, 2000}),
                           nullptr));
    const DocumentPage page =
        onePage(layout, recipient(QStringLiteral("Иванов Иван Иванович Петров Сидоров Кузнецов"),
                                  QStringLiteral("ул. Ленина, 1")));
    // At 10 dots per millimetre, 1620×1140 pixels cover the 162×114 mm C6 page.
    constexpr double dotsPerMm = 10;
    QImage image(1620, 1140, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    ReportPainter::paintPage(painter, page, dotsPerMm, dotsPerMm);
    painter.end();
    // Converts millimetres to a pixel position, truncating.
    const auto pixel = [&](double x, double y) {
        return image.pixelColor(int(x * dotsPerMm), int(y * dotsPerMm));
    };
    // R3 runs across the name box R2 (89.7, 56.6 on C6) and stays visible over its text.
    const QRectF r3 = page.find(QStringLiteral("R3"))->rect;
    // Samples every 2 mm along R3's middle, 1 mm in from each end, over the long name painted
    // beneath it.
    for (double x = r3.left() + 1; x < r3.right() - 1; x += 2)
        QCOMPARE(pixel(x, r3.center().y()), QColor(Qt::black));
    // The logo covers its whole box and nothing beyond it.
    const QRectF g1 = page.find(QStringLiteral("G1"))->rect;
    QCOMPARE(pixel(g1.left() + 0.5, g1.top() + 0.5), QColor(Qt::red));
    QCOMPARE(pixel(g1.right() - 0.5, g1.bottom() - 0.5), QColor(Qt::red));
    // Half a millimetre past the right and bottom edges of G1 the pixel is not red, so the large
    // picture is kept within its box.
    QVERIFY(pixel(g1.right() + 0.5, g1.center().y()) != QColor(Qt::red));
    QVERIFY(pixel(g1.center().x(), g1.bottom() + 0.5) != QColor(Qt::red));
}

void TestEnvelopeLayout::logoChoice_andUnreadableLogoFails()
{
    QTemporaryDir dir;
    // zero.bmp is the blank picture taken from the base folder when the logo is hidden. Its 3×3
    // size tells it apart from the 5×5 sender logo.
    bmp(dir, QStringLiteral("zero.bmp"), Qt::white, {3, 3});
    const QString senderLogo = bmp(dir, QStringLiteral("sender.bmp"), Qt::blue, {5, 5});
    TFormViewDL layout;
    const auto logoSize = [&layout] {
        return layout.report().element(QStringLiteral("G1"))->picture.size();
    };
    EnvelopeChoice options;
    const QString base = dir.path();
    QString error;

    // The size of G1's picture shows which file was loaded.
    QVERIFY(layout.prepare(options, base, senderLogo, &error));
    QCOMPARE(logoSize(), QSize(5, 5));
    // No logo file for this sender: the last picture stays.
    QVERIFY(layout.prepare(options, base, QString(), &error));
    QCOMPARE(logoSize(), QSize(5, 5));
    // Logo hidden: the blank picture from the base folder, whatever the sender has.
    options.logoHidden = true;
    QVERIFY(layout.prepare(options, base, senderLogo, &error));
    QCOMPARE(logoSize(), QSize(3, 3));
    // A relative logo name is found in the base folder.
    options.logoHidden = false;
    // The base folder used here is dir itself.
    QVERIFY(layout.prepare(options, base, QStringLiteral("sender.bmp"), &error));
    QCOMPARE(logoSize(), QSize(5, 5));

    const QString broken = dir.filePath(QStringLiteral("broken.bmp"));
    QFile file(broken);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Starts like a BMP, but no image can be decoded from it.
    file.write("BM not really");
    file.close();
    // prepare returns false and names the file in error.
    QVERIFY(!layout.prepare(options, base, broken, &error));
    QVERIFY2(error.contains(broken), qPrintable(error));
    // A missing file fails the same way.
    QVERIFY(!layout.prepare(options, base, dir.filePath(QStringLiteral("gone.png")), &error));
    QVERIFY2(error.contains(QStringLiteral("gone.png")), qPrintable(error));
    // A missing blank picture fails just the same.
    QVERIFY(QFile::remove(dir.filePath(QStringLiteral("zero.bmp"))));
    options.logoHidden = true;
    QVERIFY(!layout.prepare(options, base, QString(), &error));
    QVERIFY2(error.contains(QStringLiteral("zero.bmp")), qPrintable(error));
}

QTEST_MAIN(TestEnvelopeLayout)
#include "tst_envelopelayout.moc"
