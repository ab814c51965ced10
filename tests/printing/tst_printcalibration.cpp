/*
 * Checks that a PageCalibration of millimetre offsets and scales reaches every drawing call
 * ReportPainter makes, moves words in real PDF output without changing the paper size, is kept per
 * printer in an INI file that rejects implausible values, and can be derived from a measured
 * calibration sheet. A RecordingDevice with its RecordingEngine captures each drawing call and the
 * box it covers in device dots. paintRecorded paints the same page once plain and once calibrated,
 * so the two recordings can be compared call by call against the calibration's own transform.
 */
#include "printing/calibrationdialog.h"
#include "printing/calibrationpage.h"
#include "printing/printercalibrations.h"
#include "report/reportdocument.h"
#include "report/reportpainter.h"
#include "tests/support/pdfwords.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// Registering PageCalibration as a metatype lets QTest::addColumn and QFETCH carry it as a
// data-driven column.
Q_DECLARE_METATYPE(PageCalibration)

namespace {

// What a painter asked of its device: every drawing call with the box it covers in device
// dots, the world transform applied.
struct Recorded
{
    // One of "rect", "line", "path", "polygon" or "picture", or "text:" followed by the painted
    // text; the part before the colon groups all text calls as one kind.
    QString kind;
    // The box is already mapped through the painter's current world transform, so plain and
    // calibrated recordings compare in the same device space.
    QRectF box;
};

// Declaring all features keeps QPainter from emulating anything, so coordinates arrive
// untransformed and the world transform arrives only through updateState; record applies it
// itself.
class RecordingEngine : public QPaintEngine
{
public:
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    QList<Recorded> calls;

    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }
    // Only the transform is tracked; pen, brush and font changes do not affect the recorded boxes.
    void updateState(const QPaintEngineState& state) override
    {
        if (state.state() & QPaintEngine::DirtyTransform)
            m_transform = state.transform();
    }
    void drawRects(const QRectF* rects, int count) override
    {
        for (int i = 0; i < count; ++i)
            record(QStringLiteral("rect"), rects[i]);
    }
    void drawRects(const QRect* rects, int count) override
    {
        for (int i = 0; i < count; ++i)
            record(QStringLiteral("rect"), QRectF(rects[i]));
    }
    void drawLines(const QLineF* lines, int count) override
    {
        for (int i = 0; i < count; ++i)
            record(QStringLiteral("line"), QRectF(lines[i].p1(), lines[i].p2()).normalized());
    }
    void drawPath(const QPainterPath& path) override
    {
        record(QStringLiteral("path"), path.boundingRect());
    }
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode) override
    {
        QPolygonF polygon;
        for (int i = 0; i < count; ++i)
            polygon << points[i];
        record(QStringLiteral("polygon"), polygon.boundingRect());
    }
    // Pixmaps and images are both recorded as "picture", so the comparison does not depend on
    // which of the two the painter uses.
    void drawPixmap(const QRectF& r, const QPixmap&, const QRectF&) override
    {
        record(QStringLiteral("picture"), r);
    }
    void drawImage(const QRectF& r, const QImage&, const QRectF&, Qt::ImageConversionFlags) override
    {
        record(QStringLiteral("picture"), r);
    }
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        // Text gets a zero-size box at the position it is drawn from, so for text calls only the
        // position is compared, not the extent.
        record(QStringLiteral("text:") + item.text(), QRectF(p, QSizeF(0, 0)));
    }

private:
    void record(const QString& kind, const QRectF& box)
    {
        // mapRect returns the axis-aligned bounds of the mapped rectangle, which stays exact for
        // the scale-and-translate calibration.
        calls.append({kind, m_transform.mapRect(box)});
    }

    // Identity until the painter first reports a transform.
    QTransform m_transform;
};

// A 3000 by 3000 dot device at 300 dpi, which is 10 inches or 254 mm square.
class RecordingDevice : public QPaintDevice
{
public:
    QPaintEngine* paintEngine() const override { return &m_engine; }
    QList<Recorded> calls() const { return m_engine.calls; }

protected:
    // Any metric not listed, including the millimetre width and height, returns 254, which matches
    // 3000 dots at 300 dpi.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
        case PdmHeight:
            return 3000;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 300;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        default:
            return 254;
        }
    }

private:
    // Mutable because paintEngine is const in QPaintDevice but has to hand out a non-const engine.
    mutable RecordingEngine m_engine;
};

// One operation of every kind the engine paints.
DocumentPage everyKindOfOperation()
{
    DocumentPage page;
    DrawOp text;
    text.kind = DrawOp::Kind::Text;
    text.element = QStringLiteral("text");
    text.rect = QRectF(20, 30, 60, 12);
    // Two lines of text, so every line of a multi-line text op is checked, not only the first.
    text.lines = QStringList{QStringLiteral("Иванову"), QStringLiteral("Ивану")};
    text.font = QFont(QStringLiteral("Liberation Sans"));
    text.font.setPointSizeF(14);
    text.lineHeight = 5.7;
    text.color = Qt::black;
    text.background = Qt::white;
    page.ops.append(text);

    DrawOp frame;
    frame.kind = DrawOp::Kind::Rectangle;
    frame.rect = QRectF(100, 10, 30, 8);
    // A filled and outlined rectangle, so both the fill and the outline are recorded.
    frame.fill = Qt::white;
    frame.penWidth = 0.53;
    frame.penColor = Qt::black;
    page.ops.append(frame);

    DrawOp line;
    line.kind = DrawOp::Kind::Line;
    // A zero-height rect describes a horizontal line from x 10 to 130 mm.
    line.rect = QRectF(10, 80, 120, 0);
    line.penWidth = 0.3;
    line.penColor = Qt::black;
    page.ops.append(line);

    DrawOp picture;
    picture.kind = DrawOp::Kind::Picture;
    picture.rect = QRectF(10, 100, 40, 30);
    // The image is drawn into pictureRect, which is smaller than the op's rect.
    picture.pictureRect = QRectF(10, 100, 20, 10);
    picture.picture = QImage(20, 10, QImage::Format_RGB32);
    picture.picture.fill(Qt::darkGreen);
    page.ops.append(picture);

    DrawOp barcode;
    barcode.kind = DrawOp::Kind::Barcode;
    barcode.rect = QRectF(60, 100, 50, 20);
    // Two bars plus one line of digits beneath them, so the barcode's rectangles and its text both
    // pass through the calibration.
    barcode.bars = {QRectF(60, 100, 1, 15), QRectF(63, 100, 2, 15)};
    barcode.color = Qt::black;
    barcode.lines = QStringList{QStringLiteral("12345")};
    barcode.font = text.font;
    barcode.lineHeight = 5;
    page.ops.append(barcode);
    return page;
}

QList<Recorded> paintRecorded(const DocumentPage& page, const PageCalibration& calibration)
{
    RecordingDevice device;
    QPainter painter(&device);
    // 300 / 25.4 is about 11.811 dots per millimetre on both axes, matching the device's 300 dpi.
    ReportPainter::paintPage(painter, page, 300 / 25.4, 300 / 25.4, calibration);
    // Ending the painter before reading the calls makes sure everything painted has reached the
    // engine.
    painter.end();
    return device.calls();
}

} // namespace

class TestPrintCalibration : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void calibrationMovesAndStretchesEveryDrawOperation();
    void calibratedPdf_wordsLandWhereTheCalibrationPutsThem();
    void storedPerPrinter_inTheSettingsFile();
    void implausibleStoredValues_printUncorrected();
    void correctedFromMeasurements_data();
    void correctedFromMeasurements();
    void calibrationPage_crossAndScalesFromTheSheetEdge();
};

void TestPrintCalibration::calibrationMovesAndStretchesEveryDrawOperation()
{
    const DocumentPage page = everyKindOfOperation();
    // The default calibration serves as the uncalibrated baseline.
    const QList<Recorded> plain = paintRecorded(page, {});
    // The fields are offsetX, offsetY, scaleX and scaleY, in millimetres and plain factors.
    const PageCalibration calibration{3.5, -2, 1.01, 0.98};
    const QList<Recorded> moved = paintRecorded(page, calibration);

    // Equal counts mean that calibrating adds or drops no drawing call, so recordings can be
    // paired by index.
    QCOMPARE(moved.size(), plain.size());
    QSet<QString> kinds;
    const double dots = 300 / 25.4;
    // The calibration expressed in device dots; applying it to each plain box must give the
    // calibrated box within half a dot.
    const QTransform expected = calibration.transform(dots, dots);
    for (int i = 0; i < plain.size(); ++i) {
        QCOMPARE(moved[i].kind, plain[i].kind);
        // Only the part before the colon is kept, so every text call counts under the single kind
        // "text".
        kinds.insert(plain[i].kind.section(QLatin1Char(':'), 0, 0));
        const QRectF want = expected.mapRect(plain[i].box);
        const QRectF got = moved[i].box;
        QVERIFY2(qAbs(got.left() - want.left()) < 0.5 && qAbs(got.top() - want.top()) < 0.5 &&
                     qAbs(got.width() - want.width()) < 0.5 &&
                     qAbs(got.height() - want.height()) < 0.5,
                 qPrintable(QStringLiteral("%1: %2,%3 %4x%5 instead of %6,%7 %8x%9")
                                .arg(plain[i].kind)
                                .arg(got.left())
                                .arg(got.top())
                                .arg(got.width())
                                .arg(got.height())
                                .arg(want.left())
                                .arg(want.top())
                                .arg(want.width())
                                .arg(want.height())));
    }
    // Texts (both lines and the digits under the bars), fills and outlines, the line, the
    // picture and the bars all went through the calibration.
    for (const char* kind : {"text", "rect", "line", "picture"})
        QVERIFY2(kinds.contains(QLatin1String(kind)), kind);
    // And the offsets are really there: 3.5 mm is 41 dots at 300 dpi.
    QVERIFY(qAbs(moved[0].box.left() - plain[0].box.left() * 1.01 - 3.5 * dots) < 0.5);
}

void TestPrintCalibration::calibratedPdf_wordsLandWhereTheCalibrationPutsThem()
{
    ReportDocument document;
    document.page.size = QSizeF(229, 162);
    document.page.orientation = QPageLayout::Landscape;
    DocumentPage page = everyKindOfOperation();
    // The first text op is placed at 120, 100 mm on the 229 by 162 mm sheet.
    page.ops[0].rect = QRectF(120, 100, 80, 12);
    document.pages.append(page);

    QTemporaryDir dir;
    const PageCalibration calibration{4, -3, 1.02, 0.97};
    QList<QSizeF> plainSizes, movedSizes;
    QList<PdfWord> plain, moved;
    for (bool calibrated : {false, true}) {
        const QString file = dir.filePath(calibrated ? "moved.pdf" : "plain.pdf");
        QPdfWriter writer(file);
        // At 1200 dpi, rounding in the PDF stays well inside the 0.3 mm tolerance used below.
        writer.setResolution(1200);
        QString error;
        QVERIFY2(ReportPainter::paint(document, writer, &error,
                                      calibrated ? calibration : PageCalibration()),
                 qPrintable(error));
        (calibrated ? moved : plain) = pdfWords(file, calibrated ? &movedSizes : &plainSizes);
    }
    // pdfWords leaves the size list empty when it cannot read the file, which is taken to mean
    // that the tool is missing.
    if (plainSizes.isEmpty())
        QSKIP("pdftotext is not available");
    const PdfWord* before = findWord(plain, QStringLiteral("Иванову"), 0);
    const PdfWord* after = findWord(moved, QStringLiteral("Иванову"), 0);
    QVERIFY(before && after);
    // map applies the calibration to a point in millimetres, giving where the plainly printed word
    // should move to.
    const QPointF want = calibration.map(before->mm.topLeft());
    QVERIFY2(qAbs(after->mm.left() - want.x()) < 0.3 && qAbs(after->mm.top() - want.y()) < 0.3,
             qPrintable(QStringLiteral("%1, %2 instead of %3, %4")
                            .arg(after->mm.left())
                            .arg(after->mm.top())
                            .arg(want.x())
                            .arg(want.y())));
    // The paper stays the paper.
    QCOMPARE(movedSizes, plainSizes);
}

void TestPrintCalibration::storedPerPrinter_inTheSettingsFile()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("marvento.ini"));
    {
        QSettings existing(ini, QSettings::IniFormat);
        existing.setValue(QStringLiteral("feed/url"), QStringLiteral("https://example.org/"));
    }
    const PrinterCalibrations calibrations(ini);
    const PageCalibration envelopes{1.5, -2.25, 1.004, 0.997};
    const PageCalibration network{-3, 0, 1, 1.01};
    // A network printer name with backslashes, a slash, Cyrillic letters and a space, characters
    // that QSettings keys treat specially, must still round-trip.
    const QString networkName = QStringLiteral("\\\\server/Конверты 2");
    QString error;
    QVERIFY2(calibrations.store(QStringLiteral("Envelopes"), envelopes, &error), qPrintable(error));
    QVERIFY2(calibrations.store(networkName, network, &error), qPrintable(error));

    const PrinterCalibrations reread(ini);
    QCOMPARE(reread.forPrinter(QStringLiteral("Envelopes")), envelopes);
    QCOMPARE(reread.forPrinter(networkName), network);
    QVERIFY(reread.forPrinter(QStringLiteral("Other")).isIdentity());
    QVERIFY(reread.forPrinter(QString()).isIdentity());
    // The rest of the settings file is kept.
    QCOMPARE(QSettings(ini, QSettings::IniFormat).value(QStringLiteral("feed/url")).toString(),
             QStringLiteral("https://example.org/"));

    // Storing no correction removes the printer's entry.
    QVERIFY(calibrations.store(QStringLiteral("Envelopes"), PageCalibration(), &error));
    // reread was built before the entry was removed and still sees the removal, so forPrinter
    // reads the file on each call rather than caching it at construction.
    QVERIFY(reread.forPrinter(QStringLiteral("Envelopes")).isIdentity());
    QSettings raw(ini, QSettings::IniFormat);
    raw.beginGroup(QStringLiteral("calibration"));
    // Only the network printer's group is left under the calibration group.
    QCOMPARE(raw.childGroups().size(), 1);
}

void TestPrintCalibration::implausibleStoredValues_printUncorrected()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("marvento.ini"));
    // Each case rewrites the file with offsetX at 2 and one other key; the "400" case overwrites
    // offsetX itself. Every value except "abc" must make the whole entry fall back to identity.
    const QList<QPair<QString, QString>> cases{{"offsetX", "400"},
                                               {"scaleX", "0"},
                                               {"scaleY", "abc"},
                                               {"offsetY", "nan"},
                                               {"scaleY", "2"}};
    for (const auto& [key, value] : cases) {
        {
            QSettings raw(ini, QSettings::IniFormat);
            // Clearing first keeps one case's value from leaking into the next.
            raw.clear();
            raw.setValue(QStringLiteral("calibration/P/offsetX"), 2);
            raw.setValue(QStringLiteral("calibration/P/") + key, value);
        }
        const PageCalibration read = PrinterCalibrations(ini).forPrinter(QStringLiteral("P"));
        // "abc" is no number and reads as the default, so the rest still applies.
        if (value == QLatin1String("abc"))
            QCOMPARE(read, (PageCalibration{2, 0, 1, 1}));
        else
            QVERIFY2(read.isIdentity(), qPrintable(key + '=' + value));
    }
}

void TestPrintCalibration::correctedFromMeasurements_data()
{
    QTest::addColumn<PageCalibration>("current");
    QTest::addColumn<QPointF>("cross");
    QTest::addColumn<QSizeF>("scales");
    QTest::addColumn<PageCalibration>("expected");
    // The calibration sheet's scales nominally measure 120 by 80 mm, and the cross nominally sits
    // at 20, 20 mm.
    const QSizeF nominal(120, 80);
    QTest::newRow("printed true") << PageCalibration() << QPointF(20, 20) << nominal
                                  << PageCalibration();
    QTest::newRow("shifted right and up")
        << PageCalibration() << QPointF(22.5, 18) << nominal << PageCalibration{-2.5, 2, 1, 1};
    // Worked through: with 121 measured, the printer stretches by s = 121/120 and puts 0 at a = 20
    // − s·20 ≈ −0.1667. The correction of scale 120/121 ≈ 0.99174 and offset 20/121 ≈ 0.1653 then
    // prints 0 at −0.1667 + 1.00833·0.1653 ≈ 0 and 20 at −0.1667 + 1.00833·20.0 ≈ 20.
    QTest::newRow("stretched by a millimetre over the scale")
        << PageCalibration() << QPointF(20, 20) << QSizeF(121, 80)
        << PageCalibration{20 / 121.0 * 1, 0, 120 / 121.0, 1};
    // A page printed with a correction that already holds shows the cross in place.
    QTest::newRow("second page after calibrating")
        << PageCalibration{-2.5, 2, 1, 1} << QPointF(20, 20) << nominal
        << PageCalibration{-2.5, 2, 1, 1};
    // The cross is still 1 mm right after the current correction, so another 1 mm is taken off
    // offsetX.
    QTest::newRow("second page still 1 mm off") << PageCalibration{-2.5, 2, 1, 1} << QPointF(21, 20)
                                                << nominal << PageCalibration{-3.5, 2, 1, 1};
}

void TestPrintCalibration::correctedFromMeasurements()
{
    QFETCH(PageCalibration, current);
    QFETCH(QPointF, cross);
    QFETCH(QSizeF, scales);
    QFETCH(PageCalibration, expected);
    const PageCalibration got =
        CalibrationDialog::corrected(current, cross, scales, QSizeF(120, 80));
    // Offsets must match within 0.011 mm and scales within 1e-5.
    QVERIFY2(qAbs(got.offsetX - expected.offsetX) < 0.011 &&
                 qAbs(got.offsetY - expected.offsetY) < 0.011 &&
                 qAbs(got.scaleX - expected.scaleX) < 1e-5 &&
                 qAbs(got.scaleY - expected.scaleY) < 1e-5,
             qPrintable(QStringLiteral("%1 %2 %3 %4")
                            .arg(got.offsetX)
                            .arg(got.offsetY)
                            .arg(got.scaleX)
                            .arg(got.scaleY)));
    // What the printer does, undone: a point printed through the correction lands in place.
    // The printer maps p to a + s·p; measured through `current`, A = a + s·o, S = s·c.
    const double S = scales.width() / 120;
    // A is where the printer put the page's 0 mm as measured through the current correction: the
    // cross position less S times the cross's nominal 20 mm.
    const double A = cross.x() - S * 20;
    const double s = S / current.scaleX;
    const double a = A - s * current.offsetX;
    // 20 and 140 mm are the two ends of the 120 mm scale; only the horizontal axis is checked.
    for (double p : {0.0, 20.0, 140.0})
        QVERIFY(qAbs(a + s * (got.offsetX + got.scaleX * p) - p) < 0.02);
}

void TestPrintCalibration::calibrationPage_crossAndScalesFromTheSheetEdge()
{
    ReportPageSetup c5;
    c5.size = QSizeF(229, 162);
    c5.orientation = QPageLayout::Landscape;
    c5.margins = QMarginsF(5, 5, 5, 5);
    // The scale lengths follow from the 229 by 162 mm landscape sheet: 180 mm across and 120 mm
    // down, both starting from the cross at 20 mm.
    QCOMPARE(CalibrationPage::scaleX(c5), 180.0);
    QCOMPARE(CalibrationPage::scaleY(c5), 120.0);
    const ReportDocument document = CalibrationPage::document(c5, QStringLiteral("Envelopes"));
    QCOMPARE(document.pages.size(), 1);
    const DocumentPage& page = document.pages[0];
    // The margins of the envelope layouts do not move the cross.
    QCOMPARE(page.find(QStringLiteral("crossH"))->rect.center(), QPointF(20, 20));
    QCOMPARE(page.find(QStringLiteral("crossV"))->rect.center(), QPointF(20, 20));
    // The last horizontal tick sits at 20 + 180 = 200 mm, and the last vertical one at 20 + 120 =
    // 140 mm.
    QCOMPARE(page.find(QStringLiteral("tickX180"))->rect.left(), 200.0);
    QCOMPARE(page.find(QStringLiteral("tickY120"))->rect.top(), 140.0);
    // No tick is drawn past the scale's length.
    QVERIFY(!page.find(QStringLiteral("tickX181")));
    QCOMPARE(page.find(QStringLiteral("labelX100"))->text(), QStringLiteral("100"));
    QVERIFY(page.find(QStringLiteral("caption"))->text().contains(QStringLiteral("Envelopes")));
}

// The moc include is needed because a Q_OBJECT class is declared inside this .cpp file.
QTEST_MAIN(TestPrintCalibration)
#include "tst_printcalibration.moc"
