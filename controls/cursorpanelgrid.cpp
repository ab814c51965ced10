/*
 * Paints a scrollable column of equal panels for a cursor's rows, drawing each visible row's cells
 * into fixed rectangles rather than using child widgets. The vertical scroll bar counts rows: its
 * value is the top row and its page is the number of visible panels. DataSource changes call
 * dataChanged, which resets the range and scrolls only as far as needed to keep the current row in
 * view. Clicks and navigation keys move the cursor through moveCurrent, while clicks on clickable
 * cells are only reported.
 */
#include "controls/cursorpanelgrid.h"

#include "data/cursor.h"
#include "data/datasource.h"
#include "platform/guardedcommand.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

CursorPanelGrid::CursorPanelGrid(QSize panelSize, int visiblePanels, QWidget* parent)
    : QAbstractScrollArea(parent), m_panelSize(panelSize), m_visible(qMax(1, visiblePanels))
{
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(true);
    viewport()->setBackgroundRole(QPalette::Base);
    // One arrow step of the bar scrolls exactly one panel.
    verticalScrollBar()->setSingleStep(1);
    // The fixed size holds exactly the visible panels plus the scroll bar.
    setFixedSize(m_panelSize.width() + verticalScrollBar()->sizeHint().width(),
                 m_panelSize.height() * m_visible);
}

void CursorPanelGrid::setPanelColours(const QColor& panel, const QColor& current)
{
    m_panel = panel;
    m_current = current;
    viewport()->update();
}

void CursorPanelGrid::setDataSource(DataSource* source)
{
    // setCells must come first. Field indexes are looked up once here, one per cell in cell order,
    // and cellText relies on that order.
    m_cursor = source->dataSet();
    m_fields.clear();
    for (const Cell& cell : m_cells)
        m_fields.append(m_cursor->fieldIndex(cell.field));
    connect(source, &DataSource::dataChange, this, &CursorPanelGrid::dataChanged);
    dataChanged();
}

int CursorPanelGrid::topRow() const
{
    return verticalScrollBar()->value();
}

int CursorPanelGrid::rowCount() const
{
    return m_cursor && m_cursor->isOpen() ? m_cursor->recordCount() : 0;
}

QRect CursorPanelGrid::panelRect(int row) const
{
    // slot is the row's place among the visible panels. With top row 10 and 3 panels, row 12 is
    // slot 2 at y = 2 × panel height, and row 13 gives an empty rectangle.
    const int slot = row - topRow();
    if (row < 0 || slot < 0 || slot >= m_visible || row >= rowCount())
        return {};
    return QRect(QPoint(0, slot * m_panelSize.height()), m_panelSize);
}

QRect CursorPanelGrid::cellRect(int row, int clickId) const
{
    const QRect panel = panelRect(row);
    if (panel.isEmpty())
        return {};
    // The first cell with that id wins. An unknown id gives an empty rectangle.
    for (const Cell& cell : m_cells) {
        if (cell.clickId == clickId)
            return cell.rect.translated(panel.topLeft());
    }
    return {};
}

QString CursorPanelGrid::cellText(int row, int cellIndex) const
{
    // A cell whose field was not found has a negative index and shows no text.
    if (!m_cursor || row < 0 || row >= rowCount() || cellIndex < 0 ||
        cellIndex >= m_fields.size() || m_fields[cellIndex] < 0)
        return {};
    return m_cursor->valueAt(row, m_fields[cellIndex]).toString();
}

int CursorPanelGrid::rowAt(const QPoint& p) const
{
    // Integer division truncates toward zero, so without this check y = -10 would map to slot 0.
    if (p.y() < 0)
        return -1;
    // With 50-pixel panels, y = 120 is slot 2.
    const int slot = p.y() / m_panelSize.height();
    const int row = topRow() + slot;
    return slot < m_visible && row < rowCount() ? row : -1;
}

void CursorPanelGrid::dataChanged()
{
    QScrollBar* bar = verticalScrollBar();
    // The range ends where the last row fills the last panel. For example, 10 rows in 3 panels
    // give 0 to 7, and fewer rows than panels give 0 to 0.
    bar->setRange(0, qMax(0, rowCount() - m_visible));
    bar->setPageStep(m_visible);
    const int current = m_cursor && m_cursor->isOpen() ? m_cursor->recNo() : -1;
    // Scrolls only when the current row has changed since the last call, so other data changes
    // keep the user's scrolling.
    if (current != m_lastCurrent) {
        m_lastCurrent = current;
        // A current row above the top becomes the top row. A row below the last panel becomes the
        // bottom panel, so row 9 with 3 panels sets the top to 7.
        if (current >= 0 && current < bar->value())
            bar->setValue(current);
        else if (current >= bar->value() + m_visible)
            bar->setValue(current - m_visible + 1);
    }
    viewport()->update();
}

void CursorPanelGrid::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    if (!m_cursor || !m_cursor->isOpen())
        return;
    const int current = m_cursor->recNo();
    painter.setFont(font());
    for (int slot = 0; slot < m_visible; ++slot) {
        const int row = topRow() + slot;
        const QRect panel = panelRect(row);
        // panelRect is empty past the last row, so the slots left over keep the viewport's Base
        // background.
        if (panel.isEmpty())
            break;
        painter.fillRect(panel, row == current ? m_current : m_panel);
        painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled,
                                       QPalette::WindowText));
        for (int i = 0; i < m_cells.size(); ++i)
            painter.drawText(m_cells[i].rect.translated(panel.topLeft()),
                             Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, cellText(row, i));
    }
}

// Rows are drawn from topRow at paint time, so scrolling needs only a repaint.
void CursorPanelGrid::scrollContentsBy(int, int)
{
    viewport()->update();
}

void CursorPanelGrid::moveCurrent(int row)
{
    if (!m_cursor || row < 0 || rowCount() == 0)
        return;
    // Rows past the end are clamped to the last row, so Down or PageDown at the end stays on it.
    runGuarded(this, [&] { m_cursor->moveTo(qMin(row, rowCount() - 1)); });
}

void CursorPanelGrid::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    const QPoint at = event->position().toPoint();
    const int row = rowAt(at);
    if (row < 0)
        return;
    if (event->button() == Qt::LeftButton) {
        // A clickable cell takes the left click and its row does not become current. Other buttons
        // and other cells move the cursor.
        const QPoint inPanel = at - panelRect(row).topLeft();
        for (const Cell& cell : m_cells) {
            if (cell.clickId >= 0 && cell.rect.contains(inPanel)) {
                Q_EMIT cellClicked(row, cell.clickId);
                return;
            }
        }
    }
    moveCurrent(row);
}

void CursorPanelGrid::keyPressEvent(QKeyEvent* event)
{
    if (!m_cursor || rowCount() == 0) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // A negative recNo, meaning no current row, counts as row 0, so Down then goes to row 1.
    const int current = qMax(0, m_cursor->recNo());
    switch (event->key()) {
    case Qt::Key_Up:
        moveCurrent(qMax(0, current - 1));
        break;
    case Qt::Key_Down:
        moveCurrent(current + 1);
        break;
    case Qt::Key_PageUp:
        moveCurrent(qMax(0, current - m_visible));
        break;
    case Qt::Key_PageDown:
        moveCurrent(current + m_visible);
        break;
    case Qt::Key_Home:
        moveCurrent(0);
        break;
    case Qt::Key_End:
        moveCurrent(rowCount() - 1);
        break;
    default:
        QAbstractScrollArea::keyPressEvent(event);
    }
}
