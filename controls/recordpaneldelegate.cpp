/*
 * Lays out and paints one recipient panel in fixed panel coordinates: three mark texts stacked on
 * the left and five data texts across, separated by vertical lines. markRect and dataRect are the
 * only source of geometry for both paint and hitTest, so a click lands on exactly what was drawn.
 * Only the width of the note rectangle varies; it follows setNoteWidth.
 */
#include "controls/recordpaneldelegate.h"

#include "controls/uistyle.h"

#include <QPainter>

namespace {

// Each separator lies in a gap between the rectangles of dataRect. 99 and 101 draw a double line
// before the name; for example, the name ends at 399 and the index starts at 408, with 403 between
// them.
constexpr int kSeparatorX[] = {99, 101, 403, 479, 730, 816};
const QColor kSeparator{0xC5, 0xD7, 0xEA};
const QColor kCurrentBackground{0xDC, 0xEC, 0xFA};
const QColor kPanelLine{0xE4, 0xEC, 0xF4};

} // namespace

RecordPanelDelegate::RecordPanelDelegate()
    : m_markFont(UiStyle::tahoma(11)), m_dataFont(UiStyle::tahoma(13))
{}

QRect RecordPanelDelegate::markRect(int mark)
{
    // The tops are at 5, 19 and 34 and each row is 13 high, so the last mark ends at 47.
    static constexpr int kY[MarkCount] = {5, 19, 34};
    return QRect(12, kY[mark], 80, 13);
}

QRect RecordPanelDelegate::dataRect(int data) const
{
    switch (data) {
    case DataName:
        return QRect(105, 3, 294, 40);
    case DataIndex:
        return QRect(408, 3, 68, 31);
    case DataAdres:
        return QRect(486, 3, 239, 40);
    case DataKateg:
        return QRect(737, 3, 74, 31);
    default:
        // DataPrm and any other index get the note rectangle, the only one whose width is set from
        // outside.
        return QRect(822, 3, m_noteWidth, 40);
    }
}

RecordPanelDelegate::Hit RecordPanelDelegate::hitTest(const QPoint& p) const
{
    // The rectangles do not overlap, so the order of the tests does not matter. A point on none of
    // them returns a Hit with kind Nothing and index -1.
    for (int m = 0; m < MarkCount; ++m) {
        if (markRect(m).contains(p))
            return {Hit::MarkText, m};
    }
    for (int d = 0; d < DataCount; ++d) {
        if (dataRect(d).contains(p))
            return {Hit::DataText, d};
    }
    return {};
}

void RecordPanelDelegate::paint(QPainter& painter, const QRect& panel, const Texts& texts,
                                bool current, bool enabled) const
{
    painter.save();
    painter.fillRect(panel, current ? kCurrentBackground : QColor(Qt::white));
    // After the translate, every rectangle below is in panel coordinates, like the point hitTest
    // takes; restore undoes the translate before the next panel is drawn.
    painter.translate(panel.topLeft());
    painter.setPen(kSeparator);
    for (int x : kSeparatorX)
        painter.drawLine(x, 0, x, panel.height() - 1);
    painter.setPen(kPanelLine);
    painter.drawLine(0, panel.height() - 1, panel.width() - 1, panel.height() - 1);

    painter.setPen(enabled ? UiStyle::kText : UiStyle::kGreyText);
    painter.setFont(m_markFont);
    for (int m = 0; m < MarkCount; ++m)
        painter.drawText(markRect(m), Qt::AlignLeft | Qt::AlignVCenter, texts.marks[m]);
    painter.setFont(m_dataFont);
    for (int d = 0; d < DataCount; ++d)
        painter.drawText(dataRect(d), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                         texts.data[d]);
    painter.restore();
}
