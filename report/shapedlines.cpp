#include "report/shapedlines.h"

#include <QPaintEngine>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

namespace {
// The width drawText gives a line that does not wrap.
constexpr double kUnbounded = 0x01000000;
} // namespace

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

ShapedLines::Shaped* ShapedLines::shaped(const QFont& font, Qt::LayoutDirection direction,
                                         const QString& text)
{
    // A line is shaped for keeping only when it comes a second time: an address printed once
    // costs no more than drawText, a label on every page is shaped once.
    Key key{text, font, direction};
    Shaped* entry = m_lines.object(key);
    if (!entry) {
        m_lines.insert(key, new Shaped);
        return nullptr;
    }
    if (entry->shaped)
        return entry;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(direction);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(kUnbounded);
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    entry->runs = layout.glyphRuns();
    entry->advance = line.horizontalAdvance();
    for (const QGlyphRun& run : std::as_const(entry->runs)) {
        const QRawFont raw = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            const QRectF outline = raw.boundingRect(glyphs[i]);
            if (!outline.isEmpty())
                entry->ink |= outline.translated(positions[i]);
        }
    }
    entry->shaped = true;
    return entry;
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
        return line.x() + line.width() - shaped.advance;
    if (horizontal & Qt::AlignHCenter)
        return line.x() + (line.width() - shaped.advance) / 2;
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
    Shaped* entry = m_lines.object(Key{text, painter.font(), painter.layoutDirection()});
    if (!entry)
        return false;
    if (!entry->shaped) {
        // Met once before: draw() is about to shape it anyway.
        entry = shaped(painter.font(), painter.layoutDirection(), text);
    }
    // A device pixel of room, for the rounding of positions in the file.
    const QRectF ink = entry->ink.translated(start(line, horizontal, *entry), line.y());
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
    for (const QGlyphRun& run : shapedLine->runs)
        painter.drawGlyphRun(QPointF(x, line.y()), run);
}
