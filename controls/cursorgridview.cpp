/*
 * Keeps a read-only table view and a Cursor agreeing on the current row in both directions. Cursor
 * signals and model resets call showCurrent, which selects the model's current row. A user's
 * selection reaches the cursor through followSelection, and m_syncing stops each path from feeding
 * the other. notePlace and keepPlace bracket outside changes to hold the current row at the same
 * height on screen. With keyboard editing on, the key handler adds Insert and Ctrl+Delete.
 */
#include "controls/cursorgridview.h"

#include "controls/cursortablemodel.h"
#include "data/cursor.h"
#include "platform/guardedcommand.h"
#include "platform/prompter.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

CursorGridView::CursorGridView(CursorTableModel* model, QWidget* parent)
    : QTableView(parent), m_model(model)
{
    setModel(model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setHighlightSections(false);
    const auto& columns = model->columns();
    for (int i = 0; i < columns.size(); ++i)
        setColumnWidth(i, columns.at(i).width);

    // setModel has just created this selection model, so the connection must come after it.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &CursorGridView::followSelection);
    Cursor* cursor = model->cursor();
    connect(cursor, &Cursor::currentChanged, this, &CursorGridView::showCurrent);
    connect(cursor, &Cursor::stateChanged, this, &CursorGridView::showCurrent);
    connect(model, &QAbstractItemModel::modelReset, this, &CursorGridView::showCurrent);
    connect(cursor, &Cursor::aboutToTakeOutsideChanges, this, &CursorGridView::notePlace);
    connect(cursor, &Cursor::outsideChangesTaken, this, &CursorGridView::keepPlace);
    // No signal fires for the state the cursor already has, so the first selection is made here.
    showCurrent();
}

void CursorGridView::showCurrent()
{
    // setCurrentIndex below emits currentRowChanged. followSelection ignores it while m_syncing is
    // set, so the view never moves the cursor back.
    if (m_syncing)
        return;
    m_syncing = true;
    const int row = m_model->currentRow();
    if (row >= 0 && row < m_model->rowCount()) {
        // Keeps the user's column. currentIndex().column() is -1 when there is no current index,
        // hence the max with 0.
        const QModelIndex index = m_model->index(row, std::max(currentIndex().column(), 0));
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                     QItemSelectionModel::Rows);
        scrollTo(index);
    } else {
        selectionModel()->clear();
    }
    m_syncing = false;
}

void CursorGridView::notePlace()
{
    const int row = m_model->currentRow();
    // A place is noted only for a row visible in the viewport. A row scrolled out of view stores
    // -1, and keepPlace then leaves the scrolling alone.
    const int y = row >= 0 && row < m_model->rowCount() ? rowViewportPosition(row) : -1;
    m_placeY = y >= 0 && y < viewport()->height() ? y : -1;
}

void CursorGridView::keepPlace()
{
    const int row = m_model->currentRow();
    if (m_placeY < 0 || row < 0 || row >= m_model->rowCount())
        return;
    // The scroll range must count the rows as they are now.
    updateGeometries();
    // In per-item mode the bar counts rows, so the pixel shift is divided by the row height. For
    // example, a 44-pixel shift with 22-pixel rows scrolls 2 rows.
    const int shift = rowViewportPosition(row) - m_placeY;
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->value() +
                  (verticalScrollMode() == ScrollPerPixel ? shift : shift / rowHeight(row)));
    // Cleared so that a keepPlace with no notePlace before it does nothing.
    m_placeY = -1;
}

void CursorGridView::followSelection(const QModelIndex& current)
{
    if (m_syncing || !current.isValid())
        return;
    Cursor* cursor = m_model->cursor();
    if (current.row() == m_model->currentRow())
        return;
    // Leaving a row stores its pending change, as any move does; a failure keeps the row.
    runGuarded(this, [&] {
        // A click on the extra insert row, at index storedRowCount, does not move the cursor.
        if (current.row() >= m_model->storedRowCount())
            return;
        if (cursor->state() == Cursor::State::Browse) {
            cursor->moveTo(current.row());
            return;
        }
        // Storing the pending row may shift the rows, so find the clicked one by its key.
        const QString keyField = cursor->definition().keyField;
        // The key is read before refresh, since afterwards current.row() may name another record.
        const QVariant key = cursor->valueAt(current.row(), cursor->fieldIndex(keyField));
        cursor->refresh();
        cursor->locate(keyField, key);
    });
    // Re-selects the cursor's actual row, which differs from the clicked one when the move failed
    // or was skipped.
    showCurrent();
}

void CursorGridView::mousePressEvent(QMouseEvent* event)
{
    QTableView::mousePressEvent(event);
    // Storing a pending row re-sorts the grid while the click is handled, and the view then
    // selects whatever row now lies under the mouse: the highlight must stay on the current row.
    showCurrent();
}

void CursorGridView::mouseMoveEvent(QMouseEvent* event)
{
    // Dragging across rows would select rows without moving the cursor.
    if (event->buttons() == Qt::NoButton)
        QTableView::mouseMoveEvent(event);
}

void CursorGridView::keyPressEvent(QKeyEvent* event)
{
    if (m_keyboardEditing) {
        Cursor* cursor = m_model->cursor();
        if (event->key() == Qt::Key_Insert && event->modifiers() == Qt::NoModifier) {
            runGuarded(this, [&] { cursor->insert(); });
            return;
        }
        if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::ControlModifier) {
            runGuarded(this, [&] {
                // Delete is offered only when there is a stored row or an insert is in progress.
                if (cursor->recordCount() > 0 || cursor->state() == Cursor::State::Insert) {
                    if (Prompter::instance().confirm(this, QStringLiteral("Удалить запись?")))
                        cursor->remove();
                }
            });
            return;
        }
    }
    QTableView::keyPressEvent(event);
    // Arrow and page keys move the selection, which followSelection passes to the cursor. This
    // call restores the highlight if the move was refused.
    showCurrent();
}
