#pragma once

#include "report/letterwidths.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QList>
#include <QRectF>
#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <unordered_map>

// The glyphs of one line of text, positioned from the top-left corner of the line.
struct LineGlyphs
{
    QList<QGlyphRun> runs;
    double advance = 0;
    QRectF ink; // the glyphs' outlines
};

// Puts the glyphs of a line together from glyphs shaped once per font: a Latin line from its
// words (fi, fl), any other line of Cyrillic letters, digits and signs from its letters, kerned
// pair by pair. The names and addresses of a register are printed once each, but they are made
// of words and letters met on every page, and shaping each line whole was most of the cost of
// painting it.
// A font is trusted only after the first lines put together came out glyph for glyph and
// position for position as the same lines shaped whole; a font that shapes across a space
// (or in a way the pairs of letters around it do not tell) is left to whole shaping.
class WordShapes
{
public:
    // A line as QTextLayout shapes it, unwrapped, its top-left corner at the origin.
    static LineGlyphs shapeWhole(const QFont& font, Qt::LayoutDirection direction,
                                 const QString& text);

    // The line put together, or nothing when it cannot be: a script other than Latin or
    // Cyrillic, a letter from a fallback font, a font not trusted.
    std::optional<LineGlyphs> assemble(const QFont& font, Qt::LayoutDirection direction,
                                       const QString& text);

private:
    struct Word
    {
        QRawFont font; // invalid for a word without glyphs
        QList<quint32> glyphs;
        QList<QPointF> positions;
        double advance = 0;
        QRectF ink;
        bool usable = true; // false: shaped with more than one font
    };
    // A letter shaped alone, as words of letters are put together from.
    struct Letter
    {
        QRawFont font;
        quint32 glyph = 0;
        QPointF position;
        double advance = 0;
        QRectF ink;
        bool usable = false; // false: not one glyph of one font
    };
    struct FontShapes
    {
        bool trusted = true;
        int compared = 0; // lines compared with whole shaping so far
        std::optional<QFontMetricsF> metrics;
        std::array<QHash<QString, Word>, 3> words; // by the script of their line
        QHash<quint64, double> kerning;            // of a pair of letters, by script
        QHash<quint32, double> leadAdvances;       // of the script's lead and a letter
        QHash<quint32, double> aloneAdvances;      // of a letter alone, by script
        // The pairs met last, by a hash of their key: most pairs of a run are a few hundred.
        struct RecentPair
        {
            quint64 key = ~quint64(0);
            double kerning = 0;
        };
        std::array<RecentPair, 2048> recentPairs;
        std::unordered_map<quint32, Letter> letters; // by script and letter; they stay put
        // The letters below U+0500, by script, at hand.
        std::array<std::array<const Letter*, 0x500>, 3> lowLetters{};
    };

    const Word& word(FontShapes& shapes, const QFont& font, Qt::LayoutDirection direction,
                     LetterWidths::Script script, const QString& text);
    static const Letter& letter(FontShapes& shapes, const QFont& font,
                                Qt::LayoutDirection direction, LetterWidths::Script script,
                                QChar c);
    static Word shapedWord(const QFont& font, Qt::LayoutDirection direction, const QString& text);
    // A line of Cyrillic letters, digits and signs, put together letter by letter.
    static std::optional<LineGlyphs> lineOfLetters(FontShapes& shapes, const QFont& font,
                                                   Qt::LayoutDirection direction,
                                                   LetterWidths::Script script,
                                                   const QString& text);
    // A Latin line, put together from its words shaped whole.
    std::optional<LineGlyphs> lineOfWords(FontShapes& shapes, const QFont& font,
                                          Qt::LayoutDirection direction,
                                          LetterWidths::Script script, const QString& text);
    static double kerning(FontShapes& shapes, const QFont& font, LetterWidths::Script script,
                          QChar a, QChar b);
    static bool sameGlyphs(const LineGlyphs& a, const LineGlyphs& b);

    QHash<QFont, std::shared_ptr<FontShapes>> m_fonts;
    QFont m_lastFont;
    FontShapes* m_last = nullptr;
};
