#pragma once

#include "templates/reporttemplate.h"

#include <QGraphicsScene>
#include <QLineF>
#include <QList>

class ElementItem;

// The page of the template in millimetres (1 scene unit = 1 mm): paper, margins, the data
// band, the grid, and the element items. Snaps moved and resized items to the grid and to
// the edges of the other elements, showing the edges it snapped to as guides.
class DesignerScene : public QGraphicsScene
{
    Q_OBJECT

public:
    explicit DesignerScene(QObject* parent = nullptr);

    void setPage(const TemplatePage& page, double bandHeight);
    QPointF bandOrigin() const { return {m_page.margins.left(), m_page.margins.top()}; }
    QRectF bandRect() const;

    double gridStep() const { return m_gridStep; }
    void setGridStep(double mm)
    {
        m_gridStep = mm;
        update();
    }
    bool snapToGrid() const { return m_snap; }
    void setSnapToGrid(bool on) { m_snap = on; }
    bool showGrid() const { return m_showGrid; }
    void setShowGrid(bool on)
    {
        m_showGrid = on;
        update();
    }

    QList<ElementItem*> elementItems() const;
    QList<int> selectedIndexes() const;

    // A band-relative position snapped to the grid and then to other elements' edges
    // (within 1 mm); `moving` is left out of the edges. Sets the guides shown.
    QPointF snapPosition(const QPointF& bandPos, const QSizeF& size,
                         const QList<ElementItem*>& moving);
    QSizeF snapSize(const QPointF& bandPos, const QSizeF& size, const QList<ElementItem*>& moving);
    void clearGuides();
    const QList<QLineF>& guides() const { return m_guides; }

Q_SIGNALS:
    // The user finished moving or resizing items with the mouse.
    void geometryEdited();

protected:
    void drawBackground(QPainter* painter, const QRectF& rect) override;
    void drawForeground(QPainter* painter, const QRectF& rect) override;

private:
    friend class ElementItem;
    double snapValue(double value) const;
    // The edge among `edges` nearest to value within the snap distance and closer than
    // *distance; false when there is none.
    bool nearestEdge(double value, const QList<double>& edges, double* edge,
                     double* distance) const;
    void addGuide(double bandCoordinate, bool vertical);
    void otherEdges(const QList<ElementItem*>& moving, QList<double>* xs, QList<double>* ys) const;

    TemplatePage m_page;
    double m_bandHeight = 50;
    double m_gridStep = 1.0;
    bool m_snap = true;
    bool m_showGrid = true;
    QList<QLineF> m_guides;
};
