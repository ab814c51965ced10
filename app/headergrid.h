#pragma once

#include <QTableView>

#include <array>

class HeaderTitles;
class QStandardItemModel;

// The recipient list's header: a grid whose only visible row is its title row. Columns
// have fixed widths set by the window; a click on a title is reported by column index.
class HeaderGrid : public QTableView
{
    Q_OBJECT

public:
    static constexpr int kHeight = 21;
    static constexpr int kColumnCount = 9;
    // Narrowest width the note column is given on a narrow window.
    static constexpr int kMinimumColumnWidth = 16;

    HeaderGrid(HeaderTitles* titles, QWidget* parent = nullptr);

    QString title(int column) const;

    // Column widths as the grid counts them: without the 1-pixel line after each column.
    // Every column keeps its line, a zero-width one included, so the titles stay over the
    // panels' separators.
    void setGridColumnWidth(int column, int width);
    int gridColumnWidth(int column) const { return m_widths.at(column); }

Q_SIGNALS:
    void titleClicked(int column);
    void resized();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showTitle(int column);
    void applyWidths();

    HeaderTitles* m_titles;
    QStandardItemModel* m_model;
    std::array<int, kColumnCount> m_widths{};
};
