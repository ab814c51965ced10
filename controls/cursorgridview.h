#pragma once

#include <QTableView>

class CursorTableModel;

// A read-only grid over a cursor: clicking a row makes it the cursor's current row, and the
// selection follows the current row whatever moves it. With keyboard editing on, Insert adds
// a row and Ctrl+Delete deletes the current one after a question.
class CursorGridView : public QTableView
{
    Q_OBJECT

public:
    CursorGridView(CursorTableModel* model, QWidget* parent = nullptr);

    void setKeyboardEditing(bool on) { m_keyboardEditing = on; }
    // Selects the row of the cursor's current row.
    void showCurrent();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void followSelection(const QModelIndex& current);
    // Another writer's changes keep the current row where it was on the screen.
    void notePlace();
    void keepPlace();

    CursorTableModel* m_model;
    bool m_syncing = false;
    bool m_keyboardEditing = false;
    int m_placeY = -1; // the current row's place in the viewport, -1 when it has none
};
