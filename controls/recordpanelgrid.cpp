/*
 * Shows the recipients cursor's rows as a scrolling stack of panels, each drawn by a
 * RecordPanelDelegate. The vertical scroll bar's value is the top row, and its range keeps the
 * last page full; a resize works out again how many panels fit. The DataSource's dataChange signal
 * keeps the range and the scroll position in step with the cursor. Mouse clicks and keys never
 * keep a selection of their own: they move the cursor through runGuarded, and the highlight
 * follows once the cursor reports the move. Field indexes are looked up once in setDataSource and
 * reused for every painted row.
 */
#include "controls/recordpanelgrid.h"

#include "data/cursor.h"
#include "data/datasource.h"
#include "platform/guardedcommand.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

RecordPanelGrid::RecordPanelGrid(QWidget* parent) : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("DBCtrlGrid1"));
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(true);
    viewport()->setBackgroundRole(QPalette::Base);
    // One step is one row, because the scroll bar counts rows, not pixels.
    verticalScrollBar()->setSingleStep(1);
    // The panel count rule goes down to a single panel; the scroll bar's own minimum
    // height must not keep the grid taller than the window leaves it.
    setMinimumHeight(1);
}

void RecordPanelGrid::setDataSource(DataSource* source)
{
    // A name the cursor lacks gets index -1; valueAt returns an empty QVariant for it, so that
    // text paints blank.
    m_cursor = source->dataSet();
    static const char* kMarks[] = {"MetPrintCheck", "MetzakazCheck", "MetOpisCheck"};
    static const char* kData[] = {"Name", "IndexPost", "Adres", "Kateg", "Prm"};
    for (int m = 0; m < RecordPanelDelegate::MarkCount; ++m)
        m_markFields[m] = m_cursor->fieldIndex(QLatin1String(kMarks[m]));
    for (int d = 0; d < RecordPanelDelegate::DataCount; ++d)
        m_dataFields[d] = m_cursor->fieldIndex(QLatin1String(kData[d]));
    connect(source, &DataSource::dataChange, this, &RecordPanelGrid::dataChanged);
    dataChanged();
}

int RecordPanelGrid::panelCountFor(int gridHeight)
{
    // Example: a 240-pixel grid gives 240 / 53 = 4 panels. A grid under 53 pixels still gets 1
    // panel, and there are never more than kMaxPanels.
    return qBound(1, gridHeight / kPanelHeight, kMaxPanels);
}

int RecordPanelGrid::panelHeight() const
{
    // The panels share the viewport's height evenly. Example: 4 panels in a 230-pixel viewport are
    // 57 high each, and the 2 pixels left over stay at the bottom. qMax keeps rowAt from dividing
    // by zero when the viewport has collapsed.
    return qMax(1, viewport()->height() / m_panelCount);
}

int RecordPanelGrid::topRow() const
{
    return verticalScrollBar()->value();
}

void RecordPanelGrid::setNoteWidth(int width)
{
    m_delegate.setNoteWidth(width);
    viewport()->update();
}

int RecordPanelGrid::rowCount() const
{
    // A closed or missing cursor counts as empty, so painting and hit tests work before the table
    // opens; recordCount would throw on a closed table.
    return m_cursor && m_cursor->isOpen() ? m_cursor->recordCount() : 0;
}

QRect RecordPanelGrid::panelRect(int row) const
{
    const int slot = row - topRow();
    // A row above the top row, below the last slot or beyond the row count gets an empty
    // rectangle.
    if (slot < 0 || slot >= m_panelCount || row >= rowCount())
        return {};
    return QRect(0, slot * panelHeight(), panelWidth(), panelHeight());
}

int RecordPanelGrid::rowAt(const QPoint& p) const
{
    // Example: with panels 57 high and the top row at 10, y = 130 falls in slot 2, which is row
    // 12. A y in the strip left over below the last panel gives slot m_panelCount, and so -1.
    const int slot = p.y() / panelHeight();
    const int row = topRow() + slot;
    return p.y() >= 0 && slot < m_panelCount && row < rowCount() ? row : -1;
}

void RecordPanelGrid::dataChanged()
{
    updateScrollRange();
    const int current = m_cursor ? m_cursor->recNo() : -1;
    // Only a change of the current row scrolls the grid, so other data changes leave the rows the
    // user scrolled to where they are.
    if (current != m_lastCurrent) {
        m_lastCurrent = current;
        scrollToCurrent();
    }
    viewport()->update();
}

void RecordPanelGrid::updateScrollRange()
{
    QScrollBar* bar = verticalScrollBar();
    // Example: 25 rows and 4 panels give a range of 0 to 21, so the last page always shows 4 rows.
    bar->setRange(0, qMax(0, rowCount() - m_panelCount));
    bar->setPageStep(m_panelCount);
}

void RecordPanelGrid::scrollToCurrent()
{
    const int current = m_cursor ? m_cursor->recNo() : -1;
    if (current < 0)
        return;
    QScrollBar* bar = verticalScrollBar();
    // The grid scrolls as little as it can: a current row above the view becomes the top panel,
    // and one below the view becomes the bottom panel. Example: with 4 panels, top row 10 and
    // current row 15, the top becomes 12.
    if (current < bar->value())
        bar->setValue(current);
    else if (current >= bar->value() + m_panelCount)
        bar->setValue(current - m_panelCount + 1);
}

RecordPanelDelegate::Texts RecordPanelGrid::textsOf(int row) const
{
    RecordPanelDelegate::Texts texts;
    for (int m = 0; m < RecordPanelDelegate::MarkCount; ++m)
        texts.marks[m] = m_cursor->valueAt(row, m_markFields[m]).toString();
    for (int d = 0; d < RecordPanelDelegate::DataCount; ++d)
        texts.data[d] = m_cursor->valueAt(row, m_dataFields[d]).toString();
    return texts;
}

void RecordPanelGrid::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    if (!m_cursor)
        return;
    const int rows = rowCount();
    const int current = m_cursor->recNo();
    for (int slot = 0; slot < m_panelCount; ++slot) {
        const int row = topRow() + slot;
        // Shown rows are contiguous, so the first slot past the last row ends the loop.
        if (row >= rows)
            break;
        m_delegate.paint(painter, panelRect(row), textsOf(row), row == current, isEnabled());
    }
}

void RecordPanelGrid::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The panel count follows the whole widget's height, and the scroll range and position must be
    // brought in line with it before the next paint.
    m_panelCount = panelCountFor(height());
    updateScrollRange();
    scrollToCurrent();
    Q_EMIT resized();
}

// Every paint draws from topRow, so a scroll needs only a repaint and nothing is shifted.
void RecordPanelGrid::scrollContentsBy(int, int)
{
    viewport()->update();
}

void RecordPanelGrid::moveCurrent(int row)
{
    if (!m_cursor || row < 0)
        return;
    // A target past the end, as from Down or PageDown on the last page, is clamped to the last
    // row. The move can post a pending edit, which is why it runs inside runGuarded.
    runGuarded(this, [&] { m_cursor->moveTo(qMin(row, rowCount() - 1)); });
}

void RecordPanelGrid::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    const int row = rowAt(event->position().toPoint());
    if (row < 0)
        return;
    // hitTest takes panel coordinates, so the panel's corner is subtracted from the viewport
    // point.
    const QPoint inPanel = event->position().toPoint() - panelRect(row).topLeft();
    const RecordPanelDelegate::Hit hit = m_delegate.hitTest(inPanel);
    // A left click on a mark text reports the mark and does not change the current row.
    if (event->button() == Qt::LeftButton && hit.kind == RecordPanelDelegate::Hit::MarkText) {
        Q_EMIT markClicked(row, hit.index);
        return;
    }
    // Any other click, the right button included, makes the row under the mouse current,
    // so the context menu acts on the row that was clicked.
    moveCurrent(row);
}

void RecordPanelGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int row = rowAt(event->position().toPoint());
    // The press that starts a double click has already made the row current; here only a left
    // double click on a data text is acted on.
    if (row < 0 || event->button() != Qt::LeftButton)
        return;
    const QPoint inPanel = event->position().toPoint() - panelRect(row).topLeft();
    if (m_delegate.hitTest(inPanel).kind != RecordPanelDelegate::Hit::DataText)
        return;
    moveCurrent(row);
    Q_EMIT dataDoubleClicked();
}

void RecordPanelGrid::keyPressEvent(QKeyEvent* event)
{
    if (!m_cursor || rowCount() == 0) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // recNo is -1 when no row is current; qMax makes the keys then count from row 0.
    const int current = qMax(0, m_cursor->recNo());
    switch (event->key()) {
    case Qt::Key_Up:
        moveCurrent(qMax(0, current - 1));
        break;
    case Qt::Key_Down:
        moveCurrent(current + 1);
        break;
    case Qt::Key_PageUp:
        moveCurrent(qMax(0, current - m_panelCount));
        break;
    case Qt::Key_PageDown:
        moveCurrent(current + m_panelCount);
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
