#pragma once

#include "report/reportdocument.h"
#include "templates/reporttemplate.h"

#include <QGraphicsObject>

class DesignerScene;

// One template element on the designer's page. Moves with the mouse (snapped by the
// scene), resizes from its lower-right handle; the scene reports the finished edit.
class ElementItem : public QGraphicsObject
{
    Q_OBJECT

public:
    ElementItem(int index, const TemplateElement& element, const QString& templateFolder);

    int index() const { return m_index; }
    const TemplateElement& element() const { return m_element; }
    // The element with its geometry as the item now stands (band-relative mm).
    TemplateElement editedElement() const;
    QRectF bandRect() const;

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;

private:
    DesignerScene* designerScene() const;
    bool onHandle(const QPointF& local) const;
    double handleSize() const;
    QList<class ElementItem*> movingItems() const;

    int m_index;
    TemplateElement m_element;
    QSizeF m_size;
    QList<DrawOp> m_ops;
    bool m_resizing = false;
    bool m_moved = false;
};
