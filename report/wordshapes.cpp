#include "report/wordshapes.h"

#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <limits>

namespace {
// The width drawText gives a line that does not wrap.
constexpr double kUnboundedLine = 0x01000000;
// Lines of a font compared with whole shaping before its words are trusted alone.
constexpr int kLinesCompared = 32;
// Words and pairs kept per font: a long run of distinct names starts the store over instead of
// growing it, and the words met often (streets, towns, first names) are soon back.
constexpr qsizetype kMostWords = 1024;
constexpr qsizetype kMostKernedPairs = 1 << 16;
QGlyphRun glyphRun(const QRawFont& font, const QList<quint32>& glyphs,
                   const QList<QPointF>& positions)
{
    QGlyphRun run;
    run.setRawFont(font);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    return run;
}
} // namespace

LineGlyphs WordShapes::shapeWhole(const QFont& font, Qt::LayoutDirection direction,
                                  const QString& text)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(direction);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(kUnboundedLine);
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    LineGlyphs shaped;
    shaped.runs = layout.glyphRuns();
    shaped.advance = line.horizontalAdvance();
    for (const QGlyphRun& run : std::as_const(shaped.runs)) {
        const QRawFont raw = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            const QRectF outline = raw.boundingRect(glyphs[i]);
            if (!outline.isEmpty())
                shaped.ink |= outline.translated(positions[i]);
        }
    }
    return shaped;
}

WordShapes::Word WordShapes::shapedWord(const QFont& font, Qt::LayoutDirection direction,
                                        const QString& text)
{
    const LineGlyphs whole = shapeWhole(font, direction, text);
    Word made;
    made.advance = whole.advance;
    made.ink = whole.ink;
    made.usable = whole.runs.size() <= 1;
    if (whole.runs.size() == 1) {
        made.font = whole.runs.first().rawFont();
        made.glyphs = whole.runs.first().glyphIndexes();
        made.positions = whole.runs.first().positions();
    }
    return made;
}

const WordShapes::Letter& WordShapes::letter(FontShapes& shapes, const QFont& font,
                                             Qt::LayoutDirection direction,
                                             LetterWidths::Script script, QChar c)
{
    const char16_t code = c.unicode();
    const bool low = code < 0x500 && script >= 0;
    if (low && shapes.lowLetters[script][code])
        return *shapes.lowLetters[script][code];
    const quint32 key = quint32(script) << 16 | code;
    auto it = shapes.letters.find(key);
    if (it != shapes.letters.end())
        return it->second;
    const Word alone = shapedWord(font, direction, QString(c));
    Letter made;
    made.usable = alone.usable && alone.glyphs.size() == 1;
    if (made.usable) {
        made.font = alone.font;
        made.glyph = alone.glyphs.first();
        made.position = alone.positions.first();
        made.advance = alone.advance;
        made.ink = alone.ink;
    }
    const Letter& kept = shapes.letters.emplace(key, std::move(made)).first->second;
    if (low)
        shapes.lowLetters[script][code] = &kept;
    return kept;
}

std::optional<LineGlyphs> WordShapes::lineOfLetters(FontShapes& shapes, const QFont& font,
                                                    Qt::LayoutDirection direction,
                                                    LetterWidths::Script script,
                                                    const QString& text)
{
    // Text fonts join no Cyrillic letters, digits or signs into ligatures: such a line is its
    // letters, kerned pair by pair. Advances and kerning are whole 64ths of a pixel, so the
    // sums are exact.
    QRawFont raw;
    QList<quint32> glyphs;
    QList<QPointF> positions;
    glyphs.reserve(text.size());
    positions.reserve(text.size());
    LineGlyphs line;
    double x = 0;
    // The ink's edges, joined without making a rectangle for every letter.
    double left = std::numeric_limits<double>::infinity();
    double top = left;
    double right = -left;
    double bottom = -left;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const Letter& one = letter(shapes, font, direction, script, text.at(i));
        if (!one.usable)
            return std::nullopt;
        if (!raw.isValid())
            raw = one.font;
        else if (one.font != raw)
            return std::nullopt;
        glyphs.append(one.glyph);
        positions.append(one.position + QPointF(x, 0));
        if (!one.ink.isEmpty()) {
            left = std::min(left, one.ink.left() + x);
            right = std::max(right, one.ink.right() + x);
            top = std::min(top, one.ink.top());
            bottom = std::max(bottom, one.ink.bottom());
        }
        x += one.advance;
        if (i + 1 < text.size())
            x += kerning(shapes, font, script, text.at(i), text.at(i + 1));
    }
    if (left <= right)
        line.ink = QRectF(QPointF(left, top), QPointF(right, bottom));
    line.advance = x;
    line.runs.append(glyphRun(raw, glyphs, positions));
    return line;
}

const WordShapes::Word& WordShapes::word(FontShapes& shapes, const QFont& font,
                                         Qt::LayoutDirection direction, LetterWidths::Script script,
                                         const QString& text)
{
    QHash<QString, Word>& words = shapes.words[script];
    auto it = words.constFind(text);
    if (it != words.cend())
        return *it;
    if (words.size() >= kMostWords)
        words.clear();
    return *words.insert(text, shapedWord(font, direction, text));
}

double WordShapes::kerning(FontShapes& shapes, const QFont& font, LetterWidths::Script script,
                           QChar a, QChar b)
{
    const quint64 key = quint64(script) << 32 | quint32(a.unicode()) << 16 | b.unicode();
    FontShapes::RecentPair& recent = shapes.recentPairs[(key * 0x9E3779B97F4A7C15u) >> 53];
    if (recent.key == key)
        return recent.kerning;
    auto it = shapes.kerning.constFind(key);
    if (it != shapes.kerning.cend()) {
        recent = {key, *it};
        return *it;
    }
    if (shapes.kerning.size() >= kMostKernedPairs)
        shapes.kerning.clear();
    if (!shapes.metrics)
        shapes.metrics.emplace(font); // the font as resolved for the painter's device
    // After a letter of the script, as in LetterWidths; that letter's kerning with a cancels out.
    // The advances of the lead with a letter, and of a letter alone, serve every pair they
    // begin or end: a new pair costs one shaping, not three.
    const QString lead = LetterWidths::leadOf(script);
    const QFontMetricsF& metrics = *shapes.metrics;
    const auto advance = [&](QHash<quint32, double>& known, QChar c, const QString& text) {
        const quint32 letterKey = quint32(script) << 16 | c.unicode();
        auto found = known.constFind(letterKey);
        if (found == known.cend())
            found = known.insert(letterKey, metrics.horizontalAdvance(text));
        return *found;
    };
    const double value = metrics.horizontalAdvance(lead + a + b) -
                         advance(shapes.leadAdvances, a, lead + a) -
                         advance(shapes.aloneAdvances, b, QString(b));
    recent = {key, value};
    return *shapes.kerning.insert(key, value);
}

bool WordShapes::sameGlyphs(const LineGlyphs& a, const LineGlyphs& b)
{
    if (a.advance != b.advance || a.runs.size() != b.runs.size())
        return false;
    for (qsizetype i = 0; i < a.runs.size(); ++i) {
        if (a.runs[i].rawFont() != b.runs[i].rawFont() ||
            a.runs[i].glyphIndexes() != b.runs[i].glyphIndexes() ||
            a.runs[i].positions() != b.runs[i].positions())
            return false;
    }
    return true;
}

std::optional<LineGlyphs> WordShapes::assemble(const QFont& font, Qt::LayoutDirection direction,
                                               const QString& text)
{
    if (direction == Qt::RightToLeft || text.isEmpty())
        return std::nullopt;
    const LetterWidths::Script script = LetterWidths::scriptOf(text);
    if (script == LetterWidths::Unestimable)
        return std::nullopt;
    // Lines of one font come in runs: the last font's store is found without hashing it.
    if (!m_last || !(m_lastFont == font)) {
        std::shared_ptr<FontShapes>& stored = m_fonts[font];
        if (!stored)
            stored = std::make_shared<FontShapes>();
        m_last = stored.get();
        m_lastFont = font;
    }
    FontShapes& shapes = *m_last;
    if (!shapes.trusted)
        return std::nullopt;

    std::optional<LineGlyphs> assembled;
    if (script != LetterWidths::Latin) {
        assembled = lineOfLetters(shapes, font, direction, script, text);
    } else {
        assembled = lineOfWords(shapes, font, direction, script, text);
    }
    if (!assembled)
        return std::nullopt;
    if (shapes.compared < kLinesCompared) {
        const LineGlyphs whole = shapeWhole(font, direction, text);
        if (!sameGlyphs(*assembled, whole)) {
            shapes.trusted = false;
            return std::nullopt;
        }
        ++shapes.compared;
    }
    return assembled;
}

std::optional<LineGlyphs> WordShapes::lineOfWords(FontShapes& shapes, const QFont& font,
                                                  Qt::LayoutDirection direction,
                                                  LetterWidths::Script script, const QString& text)
{
    // Words and the spaces between them, each space a word of its own; what a pair of
    // letters does across the boundary is added to where the next word starts.
    QRawFont raw;
    QList<quint32> glyphs;
    QList<QPointF> positions;
    glyphs.reserve(text.size());
    positions.reserve(text.size());
    LineGlyphs line;
    double x = 0;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start + 1;
        if (text.at(start) != u' ') {
            while (end < text.size() && text.at(end) != u' ')
                ++end;
        }
        if (start > 0)
            x += kerning(shapes, font, script, text.at(start - 1), text.at(start));
        const Word& part = word(shapes, font, direction, script, text.mid(start, end - start));
        if (!part.usable)
            return std::nullopt;
        if (part.font.isValid()) {
            if (!raw.isValid())
                raw = part.font;
            else if (part.font != raw)
                return std::nullopt;
            glyphs += part.glyphs;
            for (const QPointF& at : part.positions)
                positions.append(at + QPointF(x, 0));
        }
        if (!part.ink.isEmpty())
            line.ink |= part.ink.translated(x, 0);
        x += part.advance;
        start = end;
    }
    line.advance = x;
    if (raw.isValid())
        line.runs.append(glyphRun(raw, glyphs, positions));
    return line;
}
