#pragma once

#include "controls/recordpaneldelegate.h"

#include <QAbstractScrollArea>

#include <array>

class Cursor;
class DataSource;

// The record panel grid: one panel per recipient row, stacked, scrolling through the rows
// that pass the recipients cursor's filter. The panels share the grid's height; the
// current row's panel is highlighted and follows the cursor.
class RecordPanelGrid : public QAbstractScrollArea
{
    Q_OBJECT

public:
    static constexpr int kPanelHeight = 53;
    static constexpr int kMaxPanels = 100;

    explicit RecordPanelGrid(QWidget* parent = nullptr);

    void setDataSource(DataSource* source);

    // Panel count from the grid's height, within 1 to 100.
    static int panelCountFor(int gridHeight);
    int panelCount() const { return m_panelCount; }
    int panelHeight() const;
    int panelWidth() const { return viewport()->width(); }
    int topRow() const;
    void setNoteWidth(int width);
    const RecordPanelDelegate& delegate() const { return m_delegate; }

    // Viewport rectangle of a row's panel (empty when the row is scrolled out of view).
    QRect panelRect(int row) const;
    int rowAt(const QPoint& viewportPoint) const;

Q_SIGNALS:
    void markClicked(int row, int mark);
    void dataDoubleClicked();
    void resized();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void dataChanged();
    void updateScrollRange();
    void scrollToCurrent();
    int rowCount() const;
    void moveCurrent(int row);
    RecordPanelDelegate::Texts textsOf(int row) const;

    Cursor* m_cursor = nullptr;
    RecordPanelDelegate m_delegate;
    int m_panelCount = 1;
    int m_lastCurrent = -1;
    std::array<int, RecordPanelDelegate::MarkCount> m_markFields{};
    std::array<int, RecordPanelDelegate::DataCount> m_dataFields{};
};
