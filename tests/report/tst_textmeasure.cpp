#include "report/letterwidths.h"
#include "report/textmeasure.h"
#include "report/wordshapes.h"
#include "tests/report/fontcopy.h"

#include <QBuffer>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <QRandomGenerator>
#include <QTest>

namespace {

// Addresses, names and office texts as forms carry them: Cyrillic ones, Latin ones and both
// mixed, with kerning pairs (ГА, Т., AV, «Г), digits and signs leading a line, quotes and
// dashes, ligature candidates (fi, ffl) and doubled spaces.
QStringList corpus()
{
    const QStringList cyrillic =
        QStringLiteral("Иванову Ивану Ивановичу, г. Москва, ул. Тверская, д. 1, кв. 2; ГАУ "
                       "«Городская ТЭЦ №7» — Т. Г. Уваровой, 190000, Санкт-Петербург, пр-т "
                       "Ветеранов, д. 14/2, корп. 3, лит. А, оф. 17 «Үй-Ӂа» 1 234,56 руб. "
                       "₽ "
                       "... ЪЫЬЭЮЯ ГГГ Ту То Тя  двойной  пробел,  ")
            .split(QLatin1Char(' '));
    const QStringList latin = QStringLiteral("AVATAR Office Waffle-fliers effluent Yours, LTD. "
                                             "jjj Fjord 17, To Ty  \"Wave\" — 1 234,56 W. "
                                             "Vaughan ")
                                  .split(QLatin1Char(' '));
    const QStringList pools[] = {cyrillic, latin, cyrillic + latin};
    QStringList texts;
    QRandomGenerator random(20261216);
    for (int i = 0; i < 300; ++i) {
        const QStringList& words = pools[i % 3];
        QStringList picked;
        const int count = 2 + random.bounded(24);
        for (int w = 0; w < count; ++w)
            picked << words.at(random.bounded(words.size()));
        texts << picked.join(QLatin1Char(' '));
    }
    return texts;
}

// The break rule measured the plain way: every prefix that ends at a space measured whole,
// the line broken at the last one that fits; a word wider than the box stays whole.
QStringList measuredEveryPrefix(TextMeasure& measure, const QFont& font, const QString& text,
                                double width)
{
    QStringList out;
    qsizetype start = 0;
    while (true) {
        qsizetype breakAt = -1;
        bool pastTheEdge = false;
        for (qsizetype space = text.indexOf(u' ', start + 1); space >= 0;
             space = text.indexOf(u' ', space + 1)) {
            if (measure.width(font, text.mid(start, space - start)) > width) {
                pastTheEdge = true;
                break;
            }
            breakAt = space;
        }
        if (!pastTheEdge && measure.width(font, text.mid(start)) <= width) {
            out << text.mid(start);
            return out;
        }
        if (breakAt < 0)
            breakAt = text.indexOf(u' ', start + 1);
        if (breakAt < 0) {
            out << text.mid(start);
            return out;
        }
        out << text.mid(start, breakAt - start);
        start = breakAt;
        while (start < text.size() && text.at(start) == u' ')
            ++start;
        if (start >= text.size())
            return out;
    }
}

QFont fontOf(const QString& family, double points, bool italic)
{
    QFont font(family);
    font.setPointSizeF(points);
    font.setItalic(italic);
    return font;
}

} // namespace

class TestTextMeasure : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void wrappedLines_areThoseOfMeasuringEveryPrefix_data();
    void wrappedLines_areThoseOfMeasuringEveryPrefix();
    void letterEstimate_isExactForTheUsualFonts();
    void linesPutTogetherFromWords_areTheLinesShapedWhole_data();
    void linesPutTogetherFromWords_areTheLinesShapedWhole();
    void scriptOfALetter_isItsUnicodeScript();
    void cyrillicLettersAFontJoins_areCaughtAfterItsEstimatesWereTrusted();
};

void TestTextMeasure::wrappedLines_areThoseOfMeasuringEveryPrefix_data()
{
    QTest::addColumn<QFont>("font");
    QTest::newRow("Liberation Sans 10") << fontOf(QStringLiteral("Liberation Sans"), 10, false);
    QTest::newRow("Liberation Serif 12 italic")
        << fontOf(QStringLiteral("Liberation Serif"), 12, true);
    QTest::newRow("DejaVu Sans 8") << fontOf(QStringLiteral("DejaVu Sans"), 8, false);
    QTest::newRow("Arial 9.5") << fontOf(QStringLiteral("Arial"), 9.5, false);
}

void TestTextMeasure::wrappedLines_areThoseOfMeasuringEveryPrefix()
{
    QFETCH(QFont, font);
    TextMeasure measure;
    TextMeasure plain;
    const QStringList texts = corpus();
    // Widths from narrower than a word to wider than most texts, so that breaks fall at
    // every distance from the edge, and boxes cut after a few lines.
    for (qsizetype i = 0; i < texts.size(); ++i) {
        const QString& text = texts[i];
        const double width = 8 + (i * 7 % 113);
        const qsizetype maxLines = i % 5 == 0 ? 2 : -1;
        const QStringList expected = measuredEveryPrefix(plain, font, text, width);
        const QStringList lines = measure.lines(font, text, true, width, maxLines);
        QCOMPARE(lines, maxLines < 0 ? expected : expected.mid(0, maxLines));
        for (const QString& line : lines) {
            for (const double limit : {width, width * 0.5, plain.width(font, line)})
                QCOMPARE(measure.wider(font, line, limit), plain.width(font, line) > limit);
        }
    }
}

void TestTextMeasure::letterEstimate_isExactForTheUsualFonts()
{
    // Exact sums are what lets the line breaker skip measuring: a font these miss would
    // still wrap right, but as slowly as before.
    for (const QString& family : {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans"),
                                  QStringLiteral("Liberation Serif")}) {
        const QFont font = fontOf(family, 10, false);
        QImage device(1, 1, QImage::Format_RGB32);
        device.setDotsPerMeterX(qRound(720 / 0.0254));
        device.setDotsPerMeterY(qRound(720 / 0.0254));
        const QFontMetricsF metrics(font, &device);
        LetterWidths letters(metrics);
        int estimated = 0;
        QStringList texts = corpus();
        texts << QStringLiteral("190000, 1 234,56 — №7 «12»") << QStringLiteral("17 AVATAR");
        for (const QString& text : std::as_const(texts)) {
            const LetterWidths::Script script = LetterWidths::scriptOf(text);
            if (script == LetterWidths::Unestimable)
                continue; // mixed scripts are measured whole
            if (text.contains(QStringLiteral("ffl")) || text.contains(QStringLiteral("fi")))
                continue; // ligatures of more than a pair are the checker's to catch
            QCOMPARE(letters.estimate(script, text), metrics.horizontalAdvance(text));
            ++estimated;
        }
        QVERIFY(estimated >= 100);
    }
}

void TestTextMeasure::linesPutTogetherFromWords_areTheLinesShapedWhole_data()
{
    wrappedLines_areThoseOfMeasuringEveryPrefix_data();
}

void TestTextMeasure::linesPutTogetherFromWords_areTheLinesShapedWhole()
{
    QFETCH(QFont, font);
    // As the painter of a PDF resolves it.
    QBuffer file;
    file.open(QIODevice::WriteOnly);
    QPdfWriter writer(&file);
    writer.setResolution(1200);
    const QFont resolved(font, &writer);
    WordShapes words;
    int assembled = 0;
    QStringList texts = corpus();
    // A leading space, digits alone, spaces alone, and the no-break space and hyphen.
    texts << QStringLiteral(" заказное") << QStringLiteral("190000, 1 234,56")
          << QStringLiteral("  ")
          << QString::fromUtf8("г.\u00a0Москва, д.\u00a012 — «ООО»\u2011 т. №5 ‰ ‹а›")
          << QString::fromUtf8("AV\u00a0To, Ty. fi ffi")
          << QString::fromUtf8("ТАУ\u00a0ГОЛ\u00a0д.\u00a01");
    for (const QString& text : std::as_const(texts)) {
        const std::optional<LineGlyphs> line = words.assemble(resolved, Qt::LeftToRight, text);
        if (!line) {
            // Only mixed scripts and letters from a fallback font (₽ in some) are left to
            // whole shaping in these fonts.
            QVERIFY2(LetterWidths::scriptOf(text) == LetterWidths::Unestimable ||
                         WordShapes::shapeWhole(resolved, Qt::LeftToRight, text).runs.size() > 1,
                     qPrintable(text));
            continue;
        }
        ++assembled;
        const LineGlyphs whole = WordShapes::shapeWhole(resolved, Qt::LeftToRight, text);
        QCOMPARE(line->advance, whole.advance);
        QCOMPARE(line->runs.size(), whole.runs.size());
        for (qsizetype i = 0; i < whole.runs.size(); ++i) {
            QCOMPARE(line->runs[i].rawFont(), whole.runs[i].rawFont());
            QCOMPARE(line->runs[i].glyphIndexes(), whole.runs[i].glyphIndexes());
            QCOMPARE(line->runs[i].positions(), whole.runs[i].positions());
        }
        QVERIFY(std::abs(line->ink.left() - whole.ink.left()) < 1e-6);
        QVERIFY(std::abs(line->ink.right() - whole.ink.right()) < 1e-6);
        QVERIFY(std::abs(line->ink.top() - whole.ink.top()) < 1e-6);
        QVERIFY(std::abs(line->ink.bottom() - whole.ink.bottom()) < 1e-6);
    }
    // Far past the lines a font is checked on before it is trusted.
    QVERIFY(assembled > 150);
}

void TestTextMeasure::scriptOfALetter_isItsUnicodeScript()
{
    // ASCII and Cyrillic are told without asking Unicode's tables; the answer must be theirs.
    for (char16_t c = 0x20; c < 0x2200; ++c) {
        const QChar letter(c);
        const LetterWidths::Script script = LetterWidths::scriptOf(QStringView(&letter, 1));
        if (script == LetterWidths::Unestimable)
            continue;
        const LetterWidths::Script expected =
            letter.script() == QChar::Script_Latin      ? LetterWidths::Latin
            : letter.script() == QChar::Script_Cyrillic ? LetterWidths::Cyrillic
                                                        : LetterWidths::Common;
        QVERIFY2(script == expected, qPrintable(QString::number(c, 16)));
    }
}

void TestTextMeasure::cyrillicLettersAFontJoins_areCaughtAfterItsEstimatesWereTrusted()
{
    // A copy of Liberation Sans that joins "сто" into one glyph as wide as "ш": no text font
    // does, and kerned pairs cannot tell it, so estimates near the edge come to decide alone
    // before the first "сто" is met.
    QTemporaryDir dir;
    QVERIFY(addChangedLiberationSans(
        dir.filePath(QStringLiteral("joined.ttf")), QStringLiteral("Marvento Joined"),
        QStringLiteral("from fontTools.feaLib.builder import addOpenTypeFeaturesFromString\n"
                       "addOpenTypeFeaturesFromString(font, 'languagesystem DFLT dflt; "
                       "languagesystem cyrl dflt; feature liga { sub uni0441 uni0442 uni043E "
                       "by uni0448; } liga;', tables=['GSUB'])")));
    const QFont font = fontOf(QStringLiteral("Marvento Joined"), 10, false);

    const QStringList plainWords = QStringLiteral("Иванову Ивану г. Москва ул. Тверская д. 1 кв. 2 "
                                                  "Т. Г. Уваровой 190000 Ветеранов корп. 3 оф. 17")
                                       .split(u' ');
    const QStringList joinedWords =
        QStringLiteral("Ростов стол Истомин сто Простор Астория").split(u' ');
    QRandomGenerator random(20261217);
    const auto text = [&](bool joined) {
        QStringList picked;
        for (int w = 0, count = 4 + random.bounded(20); w < count; ++w) {
            const QStringList& words = joined && w % 2 ? joinedWords : plainWords;
            picked << words.at(random.bounded(words.size()));
        }
        return picked.join(u' ');
    };
    TextMeasure measure;
    TextMeasure plain;
    for (int i = 0; i < 300; ++i) {
        const QString t = text(false);
        const double width = 8 + (i * 7 % 113);
        QCOMPARE(measure.lines(font, t, true, width, -1),
                 measuredEveryPrefix(plain, font, t, width));
    }
    // The joined letters may go unseen for a few near decisions, but never for long.
    for (int i = 0; i < 400; ++i) {
        const QString t = text(true);
        const double width = 8 + (i * 7 % 113);
        const QStringList lines = measure.lines(font, t, true, width, -1);
        if (i >= 300)
            QCOMPARE(lines, measuredEveryPrefix(plain, font, t, width));
    }
}

QTEST_MAIN(TestTextMeasure)
#include "tst_textmeasure.moc"
