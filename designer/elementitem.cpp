/*
 * Draws one template element on the designer page and lets the user select, drag and resize it
 * with the mouse. A press stores every selected item's start position in data slot 0 and the
 * grabbed item's size in slot 1. Each move measures the offset from the button-down point, has the
 * DesignerScene snap it, and applies the same snapped offset to all selected items. A release
 * clears the scene's guides and emits the scene's geometryEdited if anything changed. Item
 * positions are scene coordinates; bandRect subtracts the band origin to give band-relative
 * millimetres.
 */
#include "designer/elementitem.h"

#include "designer/designerscene.h"
#include "designer/elementrenderer.h"

#include <QCursor>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

namespace {
// Handle side in view pixels; handleSize divides it by the view's scale so the handle keeps this
// size on screen at any zoom.
constexpr double kHandlePixels = 7;
}

// m_size starts as the element's size and then follows resizing, while m_element keeps its old
// rect; editedElement combines the two. m_ops is computed only here, so a resize does not lay the
// content out again.
ElementItem::ElementItem(int index, const TemplateElement& element, const QString& templateFolder)
    : m_index(index), m_element(element), m_size(element.rect.size()),
      m_ops(ElementRenderer::ops(element, templateFolder))
{
    setFlag(ItemIsSelectable);
    setFlag(ItemIsFocusable);
    setAcceptHoverEvents(true);
    // Later elements get a higher Z value and so paint above earlier ones.
    setZValue(index);
    setObjectName(element.name);
}

DesignerScene* ElementItem::designerScene() const
{
    // Null when the item is in no scene; the cast relies on the item only being added to a
    // DesignerScene.
    return static_cast<DesignerScene*>(scene());
}

QRectF ElementItem::bandRect() const
{
    // With no scene the origin is (0, 0) and the band rect equals the item's own position and
    // size.
    const QPointF origin = designerScene() ? designerScene()->bandOrigin() : QPointF();
    return QRectF(pos() - origin, m_size);
}

TemplateElement ElementItem::editedElement() const
{
    TemplateElement result = m_element;
    result.rect = bandRect();
    return result;
}

double ElementItem::handleSize() const
{
    const QGraphicsScene* s = scene();
    if (!s || s->views().isEmpty())
        return 2;
    // Only the first view's horizontal scale counts. Example: at 3.5 pixels per mm the handle is 7
    // / 3.5 = 2 mm; without a view or with a non-positive scale it falls back to 2 mm.
    const double scale = s->views().first()->transform().m11();
    return scale > 0 ? kHandlePixels / scale : 2;
}

QRectF ElementItem::boundingRect() const
{
    // Room for the selection frame and handle, and for thin lines to be hit.
    const double h = handleSize();
    // Example: with h = 2 and a 30 × 10 mm element the rect runs from (-1, -1) to (32, 12),
    // covering the handle square centred on the lower-right corner.
    return QRectF(QPointF(0, 0), m_size).adjusted(-h / 2, -h / 2, h, h);
}

void ElementItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    // Content first, so the placeholder and selection marks are drawn over it.
    ElementRenderer::paint(*painter, m_ops);
    const QRectF box(QPointF(0, 0), m_size);
    // The cross appears only when there is neither an embedded image nor a file name.
    if (m_element.kind == TemplateElement::Kind::Picture && m_element.picture.isNull() &&
        m_element.pictureFile.isEmpty()) {
        // An empty picture prints nothing; show where it is.
        painter->setPen(QPen(QColor(0x90, 0x90, 0x90), 0, Qt::DotLine));
        painter->drawRect(box);
        painter->drawLine(box.topLeft(), box.bottomRight());
        painter->drawLine(box.bottomLeft(), box.topRight());
    }
    if (!isSelected())
        return;
    // Zero-width pens are cosmetic, so the frame stays one pixel wide at any zoom.
    painter->setPen(QPen(QColor(0x20, 0x70, 0xE0), 0, Qt::DashLine));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(box);
    const double h = handleSize();
    // The handle square is centred on the lower-right corner.
    painter->fillRect(QRectF(box.bottomRight() - QPointF(h / 2, h / 2), QSizeF(h, h)),
                      QColor(0x20, 0x70, 0xE0));
}

bool ElementItem::onHandle(const QPointF& local) const
{
    const double h = handleSize();
    const QPointF corner(m_size.width(), m_size.height());
    // The hit area is 2h square around the corner, twice the drawn handle's side, so the handle is
    // easier to grab.
    return std::abs(local.x() - corner.x()) <= h && std::abs(local.y() - corner.y()) <= h;
}

QList<ElementItem*> ElementItem::movingItems() const
{
    QList<ElementItem*> result;
    // Collects every selected element item in the scene, not only this one; requires the item to
    // be in a DesignerScene.
    for (ElementItem* item : designerScene()->elementItems()) {
        if (item->isSelected())
            result.append(item);
    }
    return result;
}

QVariant ElementItem::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // Repaint so the selection frame and handle appear or disappear.
    if (change == ItemSelectedHasChanged)
        update();
    return QGraphicsObject::itemChange(change, value);
}

void ElementItem::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    setCursor(isSelected() && onHandle(event->pos()) ? Qt::SizeFDiagCursor : Qt::ArrowCursor);
}

void ElementItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // Other buttons are ignored so the event can go on to other items or the view.
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Ctrl or Shift only toggles this item's selection; no drag starts, and with m_moved false the
    // release emits nothing.
    if (event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) {
        setSelected(!isSelected());
        event->accept();
        m_moved = false;
        return;
    }
    // Pressing an unselected item makes it the only selection; pressing a selected one keeps the
    // group so it moves together.
    if (!isSelected()) {
        scene()->clearSelection();
        setSelected(true);
    }
    m_resizing = onHandle(event->pos());
    m_moved = false;
    // Every selected item remembers where it started.
    for (ElementItem* item : movingItems())
        item->setData(0, item->pos());
    // Only the grabbed item's size is kept, because resizing acts on this item alone.
    setData(1, m_size);
    event->accept();
}

void ElementItem::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton) || !isSelected())
        return;
    DesignerScene* s = designerScene();
    // The offset is taken from the button-down point, not from the previous event, so snapping
    // each step from the start positions does not add up rounding.
    const QPointF delta = event->scenePos() - event->buttonDownScenePos(Qt::LeftButton);
    const QPointF origin = s->bandOrigin();
    const QPointF start = data(0).toPointF();
    if (m_resizing) {
        const QSizeF startSize = data(1).toSizeF();
        // Width and height are clamped at zero; only this item is left out of the snap edges.
        const QSizeF wanted(std::max(0.0, startSize.width() + delta.x()),
                            std::max(0.0, startSize.height() + delta.y()));
        const QSizeF size = s->snapSize(start - origin, wanted, {this});
        // Must come before m_size changes, since boundingRect is derived from it.
        prepareGeometryChange();
        m_size = size;
        m_moved = true;
        update();
        return;
    }
    const QList<ElementItem*> moving = movingItems();
    // Example: a grabbed item starting at band (10, 5) dragged by (3.4, 0) may snap to (13, 5);
    // the applied offset is then (3, 0) and every selected item moves 3 mm right from its own
    // start.
    const QPointF wanted = start - origin + delta;
    const QPointF snapped = s->snapPosition(wanted, m_size, moving);
    // The others follow the grabbed item by the same (snapped) distance.
    const QPointF applied = snapped - (start - origin);
    for (ElementItem* item : moving)
        item->setPos(item->data(0).toPointF() + applied);
    m_moved = true;
}

void ElementItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    DesignerScene* s = designerScene();
    // Guides are cleared on every release, even when nothing moved.
    s->clearGuides();
    if (m_moved)
        Q_EMIT s->geometryEdited();
    m_moved = false;
    m_resizing = false;
    event->accept();
}
