#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <QList>
#include <QRect>
#include <QString>

class Cursor;
class DataSource;

// A panel grid of fixed-size panels, one per row that passes the cursor's filter, each
// showing fields of its row at fixed places. A fixed number of panels is visible; the
// current row's panel is highlighted and follows the cursor. A click on a clickable cell
// is reported (the owner decides what it does); any other click makes that row current.
class CursorPanelGrid : public QAbstractScrollArea
{
    Q_OBJECT

public:
    struct Cell
    {
        QRect rect; // panel coordinates
        QString field;
        int clickId = -1; // >= 0: clicks on the cell are reported with this id
    };

    CursorPanelGrid(QSize panelSize, int visiblePanels, QWidget* parent = nullptr);

    void setCells(const QList<Cell>& cells) { m_cells = cells; }
    void setPanelColours(const QColor& panel, const QColor& current);
    void setDataSource(DataSource* source);

    QSize panelSize() const { return m_panelSize; }
    int visiblePanels() const { return m_visible; }
    int topRow() const;
    int rowCount() const;
    // Viewport rectangle of a row's panel; empty when the row is scrolled out of view.
    QRect panelRect(int row) const;
    // Viewport rectangle of a clickable cell of a row; empty when not in view.
    QRect cellRect(int row, int clickId) const;
    QString cellText(int row, int cellIndex) const;

Q_SIGNALS:
    void cellClicked(int row, int clickId);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    int rowAt(const QPoint& viewportPoint) const;
    void dataChanged();
    void moveCurrent(int row);

    QSize m_panelSize;
    int m_visible;
    QList<Cell> m_cells;
    QList<int> m_fields;
    QColor m_panel = Qt::white;
    QColor m_current = Qt::white;
    Cursor* m_cursor = nullptr;
    int m_lastCurrent = -1;
};
