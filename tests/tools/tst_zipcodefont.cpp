#include <QFontDatabase>
#include <QPainterPath>
#include <QRawFont>
#include <QtTest>

namespace {

// One em at 52 pt, in millimetres.
constexpr double EmMm = 52.0 / 72.0 * 25.4;
// Large enough that rounding to pixels is far below the tolerances used here.
constexpr double PixelSize = 1000.0;
constexpr double PixelsPerMm = PixelSize / EmMm;

QRawFont loadFont()
{
    return QRawFont(QStringLiteral(ZIPCODE_FONT_PATH), PixelSize, QFont::PreferNoHinting);
}

quint32 glyphOf(const QRawFont& font, QChar c)
{
    const QList<quint32> glyphs = font.glyphIndexesForString(QString(c));
    return glyphs.isEmpty() ? 0 : glyphs.first();
}

// Point given in millimetres right of the glyph origin and down from the top of the bar.
QPointF at(const QRawFont& font, double xMm, double yMm)
{
    return QPointF(xMm * PixelsPerMm, -font.ascent() + yMm * PixelsPerMm);
}

QPainterPath outline(const QRawFont& font, QChar c)
{
    QPainterPath path = font.pathForGlyph(glyphOf(font, c));
    path.setFillRule(Qt::WindingFill); // how TrueType outlines are filled
    return path;
}

} // namespace

class TestZipcodeFont : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void familyIsZipcode();
    void everyCharacterAdvancesNineMillimetres_data();
    void everyCharacterAdvancesNineMillimetres();
    void digitHasBarAtTopOfTextBox();
    void nonDigitsAreEmpty();
    void digitSegments_data();
    void digitSegments();
    void strokesAreSquareEndedAndAboutEightTenthsWide();
};

void TestZipcodeFont::familyIsZipcode()
{
    const int id = QFontDatabase::addApplicationFont(QStringLiteral(ZIPCODE_FONT_PATH));
    QVERIFY(id >= 0);
    QCOMPARE(QFontDatabase::applicationFontFamilies(id), QStringList{QStringLiteral("ZIPcode")});
    QCOMPARE(loadFont().familyName(), QStringLiteral("ZIPcode"));
    QFontDatabase::removeApplicationFont(id);
}

void TestZipcodeFont::everyCharacterAdvancesNineMillimetres_data()
{
    QTest::addColumn<QChar>("c");
    for (char d = '0'; d <= '9'; ++d)
        QTest::newRow(QByteArray(1, d).constData()) << QChar::fromLatin1(d);
    QTest::newRow("space") << QChar(u' ');
    QTest::newRow("dash") << QChar(u'-');
    QTest::newRow("letter") << QChar(u'A');
    QTest::newRow("cyrillic") << QChar(u'Ж');
}

void TestZipcodeFont::everyCharacterAdvancesNineMillimetres()
{
    QFETCH(QChar, c);
    const QRawFont font = loadFont();
    QVERIFY(font.isValid());
    QVERIFY2(font.supportsCharacter(c), "the character would fall back to another font");
    const QList<QPointF> advances = font.advancesForGlyphIndexes({glyphOf(font, c)});
    QCOMPARE(advances.size(), 1);
    QVERIFY2(qAbs(advances.first().x() / PixelsPerMm - 9.0) < 0.05,
             qPrintable(QString::number(advances.first().x() / PixelsPerMm)));
}

void TestZipcodeFont::digitHasBarAtTopOfTextBox()
{
    const QRawFont font = loadFont();
    for (char d = '0'; d <= '9'; ++d) {
        const QPainterPath path = outline(font, QChar::fromLatin1(d));
        // The highest ink is the bar, and it touches the ascent line: the top of the box.
        QVERIFY(qAbs(path.boundingRect().top() + font.ascent()) < 1.0);
        QVERIFY(qAbs(path.boundingRect().left()) < 1.0);
        QVERIFY(path.contains(at(font, 0.2, 1.0)));
        QVERIFY(path.contains(at(font, 6.8, 1.0)));
        QVERIFY(!path.contains(at(font, 7.3, 1.0))); // bar is 7 mm wide
        QVERIFY(!path.contains(at(font, 3.5, 2.3))); // and 2 mm high
        QVERIFY(!path.contains(at(font, 3.5, 3.3))); // gap above the digit cell
        QVERIFY(path.boundingRect().right() < 7.0 * PixelsPerMm + 1.0);
    }
}

void TestZipcodeFont::nonDigitsAreEmpty()
{
    const QRawFont font = loadFont();
    for (QChar c : QStringLiteral(" A-Жz№")) {
        QVERIFY(font.supportsCharacter(c));
        QVERIFY2(font.pathForGlyph(glyphOf(font, c)).isEmpty(), qPrintable(QString(c)));
    }
}

void TestZipcodeFont::digitSegments_data()
{
    QTest::addColumn<QChar>("digit");
    QTest::addColumn<QStringList>("segments");

    const auto row = [](char d, const char* segments) {
        QTest::newRow(QByteArray(1, d).constData())
            << QChar::fromLatin1(d) << QString::fromLatin1(segments).split(u' ');
    };
    row('0', "T UR LR B LL UL");
    row('1', "DU UR LR");
    row('2', "T UR DL B");
    row('3', "T DU M DL");
    row('4', "UL M UR LR");
    row('5', "T UL M LR B");
    row('6', "DU LL B LR M");
    row('7', "T DU LL");
    row('8', "T UR LR B LL UL M");
    row('9', "M UL T UR DL");
}

void TestZipcodeFont::digitSegments()
{
    QFETCH(QChar, digit);
    QFETCH(QStringList, segments);

    // Middle of each segment in the 5 x 10 mm cell, which sits 1 mm right and 4 mm below
    // the top of the bar.
    const QList<QPair<QString, QPointF>> middles = {
        {"T", {2.5, 0}},  {"M", {2.5, 5}},  {"B", {2.5, 10}},   {"UL", {0, 2.5}},  {"UR", {5, 2.5}},
        {"LL", {0, 7.5}}, {"LR", {5, 7.5}}, {"DU", {2.5, 2.5}}, {"DL", {2.5, 7.5}}};
    const QRawFont font = loadFont();
    const QPainterPath path = outline(font, digit);
    for (const auto& [name, middle] : middles) {
        const QPointF point = at(font, 1.0 + middle.x(), 4.0 + middle.y());
        QVERIFY2(path.contains(point) == segments.contains(name), qPrintable(name));
    }
}

void TestZipcodeFont::strokesAreSquareEndedAndAboutEightTenthsWide()
{
    const QRawFont font = loadFont();
    const QPainterPath eight = outline(font, u'8');
    // T runs along y = 4 mm, UL along x = 1 mm.
    QVERIFY(eight.contains(at(font, 3.5, 4.3)));
    QVERIFY(eight.contains(at(font, 3.5, 3.7)));
    QVERIFY(!eight.contains(at(font, 3.5, 4.55)));
    QVERIFY(!eight.contains(at(font, 3.5, 3.45)));
    QVERIFY(eight.contains(at(font, 1.3, 6.5)));
    QVERIFY(eight.contains(at(font, 0.7, 6.5)));
    QVERIFY(!eight.contains(at(font, 1.55, 6.5)));
    QVERIFY(!eight.contains(at(font, 0.45, 6.5)));
    // The free lower end of LL in a 7 ends square: its corner is inked, not rounded off.
    const QPainterPath seven = outline(font, u'7');
    QVERIFY(seven.contains(at(font, 1.35, 14.35)));
    QVERIFY(!seven.contains(at(font, 1.0, 14.5)));
}

QTEST_MAIN(TestZipcodeFont)
#include "tst_zipcodefont.moc"
