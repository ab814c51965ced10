#pragma once

#include "report/wordshapes.h"

#include <QCache>
#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QRectF>
#include <QString>

class QPainter;

// Draws single lines of report text into a PDF, each line shaped once and kept while the run
// lasts: labels, the sender and the texts of a form repeat on every page, and shaping them
// anew was most of the cost of painting a page. A line met for the first time is put
// together from its words where WordShapes can. The glyphs land where QPainter::drawText
// puts them; devices other than PDF are drawn on by drawText itself.
class ShapedLines
{
public:
    // As QPainter::drawText(line, horizontal | Qt::AlignTop | Qt::TextDontClip, text) with the
    // painter's font and pen.
    void draw(QPainter& painter, const QRectF& line, Qt::Alignment horizontal, const QString& text);

    // Whether draw() would put every bit of the line's ink inside box: a clip there would
    // change nothing. Known only for lines met before; false for the rest.
    bool inkInside(QPainter& painter, const QRectF& line, Qt::Alignment horizontal,
                   const QString& text, const QRectF& box);

    // The glyphs of a line for a writer that places glyphs itself, kept as draw() keeps them;
    // the line is shaped whole when it cannot be put together. Valid until the next call.
    const LineGlyphs& glyphs(const QFont& font, Qt::LayoutDirection direction, const QString& text);

private:
    struct Key
    {
        QString text;
        QFont font; // as resolved for the painter's device
        Qt::LayoutDirection direction;
        bool operator==(const Key&) const = default;
        friend size_t qHash(const Key& key, size_t seed = 0)
        {
            // Hashing a whole font took longer than the text: the size tells the fonts of a
            // report apart well enough, equality decides the rest.
            return qHashMulti(seed, key.text, key.font.pixelSize(), key.font.pointSizeF(),
                              int(key.direction));
        }
    };
    struct Shaped
    {
        bool shaped = false; // false: the line was met once, and drawn by drawText
        LineGlyphs glyphs;
    };

    static bool shapesAsDrawn(const QPainter& painter, const QString& text);
    static bool keepable(const QPainter& painter, Qt::Alignment horizontal, const QString& text);
    // The kept line; nullptr the first time a line is met that cannot be put together.
    Shaped* shaped(const QFont& font, Qt::LayoutDirection direction, const QString& text);
    // A line met for the first time, put together and kept; nullptr when it cannot be.
    Shaped* assembled(const Key& key);
    static double start(const QRectF& line, Qt::Alignment horizontal, const Shaped& shaped);

    // Bounded, so that a long run of distinct addresses does not grow it.
    QCache<Key, Shaped> m_lines{512};
    WordShapes m_words;
};
