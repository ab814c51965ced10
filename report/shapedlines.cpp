#include "report/shapedlines.h"

#include <QPaintEngine>
#include <QPainter>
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

const ShapedLines::Shaped* ShapedLines::shaped(const QFont& font, Qt::LayoutDirection direction,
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
    entry->shaped = true;
    return entry;
}

void ShapedLines::draw(QPainter& painter, const QRectF& line, Qt::Alignment horizontal,
                       const QString& text)
{
    const QPaintEngine* engine = painter.paintEngine();
    const bool keepable = engine && engine->type() == QPaintEngine::Pdf &&
                          !(horizontal & Qt::AlignJustify) && !text.isEmpty() &&
                          shapesAsDrawn(painter, text);
    const Shaped* shapedLine =
        keepable ? shaped(painter.font(), painter.layoutDirection(), text) : nullptr;
    if (!shapedLine) {
        painter.drawText(line, int(horizontal | Qt::AlignTop | Qt::TextDontClip), text);
        return;
    }
    double x = line.x();
    if (horizontal & Qt::AlignRight)
        x += line.width() - shapedLine->advance;
    else if (horizontal & Qt::AlignHCenter)
        x += (line.width() - shapedLine->advance) / 2;
    for (const QGlyphRun& run : shapedLine->runs)
        painter.drawGlyphRun(QPointF(x, line.y()), run);
}
