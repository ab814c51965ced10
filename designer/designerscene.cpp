/*
 * A graphics scene that draws the page, its margins, a grid and the band being designed. It snaps
 * moved or resized elements to the grid and to other elements' edges within 1 mm. snapPosition and
 * snapSize work in band coordinates, use otherEdges for the non-moving elements' left, right and
 * centre lines, and store guide lines in m_guides. addGuide shifts each guide by bandOrigin into
 * scene coordinates, and drawForeground paints the guides until clearGuides empties them.
 */
#include "designer/designerscene.h"

#include "designer/elementitem.h"

#include <QPainter>

#include <cmath>

namespace {
constexpr double kSnapDistance = 1.0; // mm
}

DesignerScene::DesignerScene(QObject* parent) : QGraphicsScene(parent) {}

void DesignerScene::setPage(const TemplatePage& page, double bandHeight)
{
    m_page = page;
    m_bandHeight = bandHeight;
    // Room around the paper so that elements dragged off it stay reachable.
    setSceneRect(QRectF(QPointF(-20, -20), page.size + QSizeF(40, 40)));
    update();
}

QRectF DesignerScene::bandRect() const
{
    const QMarginsF& m = m_page.margins;
    // The band spans the page width inside the side margins, starting at the top margin, with the
    // height given to setPage.
    return QRectF(m.left(), m.top(), m_page.size.width() - m.left() - m.right(), m_bandHeight);
}

QList<ElementItem*> DesignerScene::elementItems() const
{
    QList<ElementItem*> result;
    for (QGraphicsItem* item : items(Qt::AscendingOrder)) {
        if (auto* element = dynamic_cast<ElementItem*>(item))
            result.append(element);
    }
    return result;
}

QList<int> DesignerScene::selectedIndexes() const
{
    QList<int> result;
    for (ElementItem* item : elementItems()) {
        if (item->isSelected())
            result.append(item->index());
    }
    // Sorted, so the result does not depend on stacking order.
    std::sort(result.begin(), result.end());
    return result;
}

double DesignerScene::snapValue(double value) const
{
    if (!m_snap || m_gridStep <= 0)
        return value;
    // For example, with a step of 2.5 the value 6.1 rounds to 2 steps, giving 5.0.
    return std::round(value / m_gridStep) * m_gridStep;
}

bool DesignerScene::nearestEdge(double value, const QList<double>& edges, double* edge,
                                double* distance) const
{
    bool found = false;
    for (double candidate : edges) {
        const double d = std::abs(candidate - value);
        // `distance` carries the best match across calls. The caller seeds it above kSnapDistance,
        // and the strict comparison keeps the first of equally near edges.
        if (d <= kSnapDistance && d < *distance) {
            *distance = d;
            *edge = candidate;
            found = true;
        }
    }
    return found;
}

void DesignerScene::addGuide(double bandCoordinate, bool vertical)
{
    const QPointF o = bandOrigin();
    const double w = m_page.size.width(), h = m_page.size.height();
    m_guides.append(vertical ? QLineF(o.x() + bandCoordinate, -20, o.x() + bandCoordinate, h + 20)
                             : QLineF(-20, o.y() + bandCoordinate, w + 20, o.y() + bandCoordinate));
}

void DesignerScene::otherEdges(const QList<ElementItem*>& moving, QList<double>* xs,
                               QList<double>* ys) const
{
    for (ElementItem* item : elementItems()) {
        if (moving.contains(item))
            continue;
        const QRectF r = item->bandRect();
        *xs << r.left() << r.right() << r.center().x();
        *ys << r.top() << r.bottom() << r.center().y();
    }
}

QPointF DesignerScene::snapPosition(const QPointF& bandPos, const QSizeF& size,
                                    const QList<ElementItem*>& moving)
{
    m_guides.clear();
    // The grid snap comes first; a near element edge then overrides it on each axis separately.
    QPointF result(snapValue(bandPos.x()), snapValue(bandPos.y()));
    QList<double> xs, ys;
    otherEdges(moving, &xs, &ys);
    // Whichever edge (or the centre) of the moved box comes closest to another element's
    // edge wins, within the snap distance.
    double distance = kSnapDistance + 1, edge = 0;
    double offset = 0;
    // Tries the left edge, the right edge and the centre. For example, width 10 at x 49.6 against
    // another element's left edge at 60: the right edge is 0.4 away, so x becomes 50 and a guide
    // is placed at 60.
    for (double dx : {0.0, size.width(), size.width() / 2}) {
        if (nearestEdge(bandPos.x() + dx, xs, &edge, &distance))
            offset = dx, result.setX(edge - dx);
    }
    // distance stays above kSnapDistance when no edge matched, so no guide is drawn.
    if (distance <= kSnapDistance)
        addGuide(result.x() + offset, true);
    distance = kSnapDistance + 1;
    offset = 0;
    for (double dy : {0.0, size.height(), size.height() / 2}) {
        if (nearestEdge(bandPos.y() + dy, ys, &edge, &distance))
            offset = dy, result.setY(edge - dy);
    }
    if (distance <= kSnapDistance)
        addGuide(result.y() + offset, false);
    update();
    return result;
}

QSizeF DesignerScene::snapSize(const QPointF& bandPos, const QSizeF& size,
                               const QList<ElementItem*>& moving)
{
    m_guides.clear();
    // The grid snaps the far edge rather than the size, and a negative result is clamped to 0.
    QSizeF result(std::max(0.0, snapValue(bandPos.x() + size.width()) - bandPos.x()),
                  std::max(0.0, snapValue(bandPos.y() + size.height()) - bandPos.y()));
    QList<double> xs, ys;
    otherEdges(moving, &xs, &ys);
    double distance = kSnapDistance + 1, edge = 0;
    if (nearestEdge(bandPos.x() + size.width(), xs, &edge, &distance)) {
        result.setWidth(std::max(0.0, edge - bandPos.x()));
        addGuide(edge, true);
    }
    distance = kSnapDistance + 1;
    if (nearestEdge(bandPos.y() + size.height(), ys, &edge, &distance)) {
        result.setHeight(std::max(0.0, edge - bandPos.y()));
        addGuide(edge, false);
    }
    update();
    return result;
}

void DesignerScene::clearGuides()
{
    if (m_guides.isEmpty())
        return;
    m_guides.clear();
    update();
}

void DesignerScene::drawBackground(QPainter* painter, const QRectF& rect)
{
    painter->fillRect(rect, QColor(0xE4, 0xE8, 0xEE));
    const QRectF paper(QPointF(0, 0), m_page.size);
    painter->fillRect(paper.translated(0.8, 0.8), QColor(0, 0, 0, 50));
    painter->fillRect(paper, Qt::white);
    const QRectF band = bandRect();
    if (m_showGrid && m_gridStep > 0) {
        // Lines every 5 mm, finer dots would only blur at ordinary zoom.
        const double step = m_gridStep * std::max(1.0, std::round(5 / m_gridStep));
        QPen pen(QColor(0xDD, 0xE6, 0xF0), 0);
        painter->setPen(pen);
        // Lines run outward from the band's corner in both directions, so they fall on the same
        // positions snapValue produces in band coordinates.
        for (double x = band.left(); x <= paper.right(); x += step)
            painter->drawLine(QLineF(x, 0, x, paper.height()));
        for (double y = band.top(); y <= paper.bottom(); y += step)
            painter->drawLine(QLineF(0, y, paper.width(), y));
        for (double x = band.left() - step; x >= 0; x -= step)
            painter->drawLine(QLineF(x, 0, x, paper.height()));
        for (double y = band.top() - step; y >= 0; y -= step)
            painter->drawLine(QLineF(0, y, paper.width(), y));
    }
    const QMarginsF& m = m_page.margins;
    QPen marginPen(QColor(0x9A, 0xA8, 0xB8), 0, Qt::DashLine);
    painter->setPen(marginPen);
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(paper.adjusted(m.left(), m.top(), -m.right(), -m.bottom()));
    painter->fillRect(band, QColor(0xFF, 0xF6, 0xD8, 90));
    painter->setPen(QPen(QColor(0xE0, 0xA0, 0x30), 0));
    painter->drawRect(band);
}

void DesignerScene::drawForeground(QPainter* painter, const QRectF&)
{
    if (m_guides.isEmpty())
        return;
    painter->setPen(QPen(QColor(0xE0, 0x20, 0xA0), 0));
    for (const QLineF& line : std::as_const(m_guides))
        painter->drawLine(line);
}
