#pragma once

#include <QWidget>

class QGraphicsView;

// A ruler in millimetres beside the designer's view, measured from the paper's corner;
// follows the view's zoom and scrolling.
class RulerWidget : public QWidget
{
    Q_OBJECT

public:
    RulerWidget(Qt::Orientation orientation, QGraphicsView* view, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Orientation m_orientation;
    QGraphicsView* m_view;
};
