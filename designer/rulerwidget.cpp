/*
 * Draws a millimetre scale along one edge of a QGraphicsView whose scene units are millimetres.
 * Each paint reads the view's current transform and scroll position and maps scene millimetres to
 * the ruler's own pixels. Either scroll bar moving triggers a repaint. Zoom changes raise no
 * signal here, so whoever changes the view's transform must call update() on the ruler.
 */
#include "designer/rulerwidget.h"

#include <QGraphicsView>
#include <QPainter>
#include <QScrollBar>

#include <cmath>

RulerWidget::RulerWidget(Qt::Orientation orientation, QGraphicsView* view, QWidget* parent)
    : QWidget(parent), m_orientation(orientation), m_view(view)
{
    auto repaint = [this] { update(); };
    connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, repaint);
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, repaint);
    // Stretches along its length and stays fixed across it, so a horizontal ruler fills the width
    // above the view.
    setSizePolicy(orientation == Qt::Horizontal ? QSizePolicy::Expanding : QSizePolicy::Fixed,
                  orientation == Qt::Horizontal ? QSizePolicy::Fixed : QSizePolicy::Expanding);
}

QSize RulerWidget::sizeHint() const
{
    return m_orientation == Qt::Horizontal ? QSize(100, 22) : QSize(26, 100);
}

void RulerWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xF4, 0xF9, 0xFE));
    painter.setPen(QColor(0x24, 0x2C, 0x35));
    QFont font = painter.font();
    font.setPixelSize(9);
    painter.setFont(font);
    const bool horizontal = m_orientation == Qt::Horizontal;
    // Ruler and viewport are placed differently in the same parent, so this difference turns
    // viewport pixels into ruler pixels. For example, a viewport inset one pixel inside the view's
    // frame gives an offset of 1.
    const QPoint viewOffset = m_view->viewport()->mapTo(parentWidget(), QPoint(0, 0)) -
                              mapTo(parentWidget(), QPoint(0, 0));
    auto toWidget = [&](double mm) {
        const QPoint p = m_view->mapFromScene(horizontal ? QPointF(mm, 0) : QPointF(0, mm));
        return horizontal ? p.x() + viewOffset.x() : p.y() + viewOffset.y();
    };
    // Only m11 is read, which holds for both orientations because the designer always scales both
    // axes equally. At 96 dpi and 100 % this is about 3.78, giving minor 1 and label 10; at 25 %
    // it is about 0.94, giving minor 5 and label 50.
    const double pixelsPerMm = m_view->transform().m11();
    // Ticks every mm when there is room, labels every 10 mm (or 50 when far out).
    const int minor = pixelsPerMm >= 3 ? 1 : (pixelsPerMm >= 0.8 ? 5 : 10);
    const int label = pixelsPerMm >= 1.5 ? 10 : 50;
    const int length = horizontal ? width() : height();
    const int thickness = horizontal ? height() : width();
    // Maps the ruler's own leading edge, not the viewport's, so ticks start at the ruler's edge.
    const QPointF first =
        m_view->mapToScene(horizontal ? QPoint(-viewOffset.x(), 0) : QPoint(0, -viewOffset.y()));
    const QPointF last = m_view->mapToScene(horizontal ? QPoint(length, 0) : QPoint(0, length));
    // Rounds down to a multiple of minor so ticks stay on round values. With first at -7.3 and
    // minor 5, floor(-1.46) is -2, giving -10.
    const int from = int(std::floor((horizontal ? first.x() : first.y()) / minor)) * minor;
    const int to = int(std::ceil(horizontal ? last.x() : last.y()));
    for (int mm = from; mm <= to; mm += minor) {
        const int at = toWidget(mm);
        // Labelled marks span the full thickness, multiples of 5 span half and others a quarter.
        // Negative multiples still give a remainder of 0.
        const int tick =
            mm % label == 0 ? thickness : (mm % 5 == 0 ? thickness / 2 : thickness / 4);
        if (horizontal)
            painter.drawLine(at, thickness - tick, at, thickness);
        else
            painter.drawLine(thickness - tick, at, thickness, at);
        if (mm % label == 0) {
            const QString text = QString::number(mm);
            if (horizontal)
                painter.drawText(at + 2, 10, text);
            else
                painter.drawText(QRect(0, at + 1, thickness - 2, 12), Qt::AlignRight, text);
        }
    }
}
