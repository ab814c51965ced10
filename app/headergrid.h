#pragma once

#include <QTableView>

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

Q_SIGNALS:
    void titleClicked(int column);
    void resized();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showTitle(int column);

    HeaderTitles* m_titles;
    QStandardItemModel* m_model;
};
