#include "report/shapedlines.h"

#include <QPaintEngine>
#include <QPainter>

bool ShapedLines::shapesAsDrawn(const QPainter& painter, const QString& text)
{
    // drawText turns tabs and breaks into spaces or lines, draws decorations itself and places
    // right-to-left lines by their trailing spaces: such texts and fonts are left to it.
    const QFont& font = painter.font();
    if (font.underline() || font.overline() || font.strikeOut())
        return false;
    if (painter.layoutDirection() == Qt::RightToLeft ||
        (painter.layoutDirection() == Qt::LayoutDirectionAuto && text.isRightToLeft()))
        return false;
    for (const QChar c : text) {
        if (c == u'\t' || c == u'\r' || c == u'\n' || c == QChar(0x9c))
            return false;
    }
    return true;
}

ShapedLines::Shaped* ShapedLines::assembled(const Key& key)
{
    std::optional<LineGlyphs> glyphs = m_words.assemble(key.font, key.direction, key.text);
    if (!glyphs)
        return nullptr;
    m_lines.insert(key, new Shaped{true, std::move(*glyphs)});
    return m_lines.object(key);
}

ShapedLines::Shaped* ShapedLines::shaped(const QFont& font, Qt::LayoutDirection direction,
                                         const QString& text)
{
    // A line is shaped whole for keeping only when it comes a second time: an address printed
    // once costs no more than drawText, a label on every page is shaped once.
    Key key{text, font, direction};
    Shaped* entry = m_lines.object(key);
    if (!entry) {
        if (Shaped* made = assembled(key))
            return made;
        m_lines.insert(key, new Shaped);
        return nullptr;
    }
    if (!entry->shaped) {
        entry->glyphs = WordShapes::shapeWhole(font, direction, text);
        entry->shaped = true;
    }
    return entry;
}

const LineGlyphs& ShapedLines::glyphs(const QFont& font, Qt::LayoutDirection direction,
                                      const QString& text)
{
    Key key{text, font, direction};
    Shaped* entry = m_lines.object(key);
    if (!entry)
        entry = assembled(key);
    if (!entry) {
        entry = new Shaped{true, WordShapes::shapeWhole(font, direction, text)};
        m_lines.insert(key, entry);
        return entry->glyphs; // the store holds more than one line: it is not dropped at once
    }
    if (!entry->shaped) {
        entry->glyphs = WordShapes::shapeWhole(font, direction, text);
        entry->shaped = true;
    }
    return entry->glyphs;
}

bool ShapedLines::keepable(const QPainter& painter, Qt::Alignment horizontal, const QString& text)
{
    const QPaintEngine* engine = painter.paintEngine();
    return engine && engine->type() == QPaintEngine::Pdf && !(horizontal & Qt::AlignJustify) &&
           !text.isEmpty() && shapesAsDrawn(painter, text);
}

double ShapedLines::start(const QRectF& line, Qt::Alignment horizontal, const Shaped& shaped)
{
    if (horizontal & Qt::AlignRight)
        return line.x() + line.width() - shaped.glyphs.advance;
    if (horizontal & Qt::AlignHCenter)
        return line.x() + (line.width() - shaped.glyphs.advance) / 2;
    return line.x();
}

bool ShapedLines::inkInside(QPainter& painter, const QRectF& line, Qt::Alignment horizontal,
                            const QString& text, const QRectF& box)
{
    if (text.isEmpty())
        return true; // drawText draws nothing
    if (!keepable(painter, horizontal, text))
        return false;
    // Looked up without counting as a meeting: draw() decides, as ever, whether to keep it.
    const Key key{text, painter.font(), painter.layoutDirection()};
    Shaped* entry = m_lines.object(key);
    if (!entry)
        entry = assembled(key);
    if (!entry)
        return false;
    if (!entry->shaped) {
        // Met once before: draw() is about to shape it anyway.
        entry = shaped(painter.font(), painter.layoutDirection(), text);
    }
    // A device pixel of room, for the rounding of positions in the file.
    const QRectF ink = entry->glyphs.ink.translated(start(line, horizontal, *entry), line.y());
    return box.adjusted(1, 1, -1, -1).contains(ink);
}

void ShapedLines::draw(QPainter& painter, const QRectF& line, Qt::Alignment horizontal,
                       const QString& text)
{
    const Shaped* shapedLine = keepable(painter, horizontal, text)
                                   ? shaped(painter.font(), painter.layoutDirection(), text)
                                   : nullptr;
    if (!shapedLine) {
        painter.drawText(line, int(horizontal | Qt::AlignTop | Qt::TextDontClip), text);
        return;
    }
    const double x = start(line, horizontal, *shapedLine);
    for (const QGlyphRun& run : shapedLine->glyphs.runs)
        painter.drawGlyphRun(QPointF(x, line.y()), run);
}
