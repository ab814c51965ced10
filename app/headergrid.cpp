/*
 * Shows the recipient list's column titles in a header-only table view with nine fixed columns.
 * Titles come from HeaderTitles at construction and again whenever it reports a change. The window
 * sets widths through setGridColumnWidth, which stores them without the separator line and lets
 * applyWidths add the lines back. A click on a title is passed on as titleClicked, and each resize
 * as resized.
 */
#include "app/headergrid.h"

#include "controls/uistyle.h"
#include "recipients/headertitles.h"

#include <QHeaderView>
#include <QStandardItemModel>

HeaderGrid::HeaderGrid(HeaderTitles* titles, QWidget* parent)
    : QTableView(parent), m_titles(titles), m_model(new QStandardItemModel(0, kColumnCount, this))
{
    setObjectName(QStringLiteral("sDBGrid1"));
    // The model has no rows, only the nine header sections that showTitle fills.
    setModel(m_model);
    setFixedHeight(kHeight);
    setFrameShape(QFrame::NoFrame);
    setFont(UiStyle::tahoma(11));
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::NoFocus);
    verticalHeader()->hide();

    QHeaderView* header = horizontalHeader();
    header->setFixedHeight(kHeight);
    header->setMinimumSectionSize(0);
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setSectionsMovable(false);
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setDefaultAlignment(Qt::AlignCenter);
    header->setStyleSheet(QStringLiteral(
        "QHeaderView::section { color: black; border: none; border-right: 1px solid #C5D7EA;"
        " background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #FFFFFF, stop:1 #F4F9FE);"
        " padding: 0px 2px; }"));
    setStyleSheet(QStringLiteral("QTableView { background: white; }"));

    for (int c = 0; c < kColumnCount; ++c)
        showTitle(c);
    connect(titles, &HeaderTitles::titleChanged, this, &HeaderGrid::showTitle);
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) {
        // A zero-width column cannot be hit by the mouse; refuse it from elsewhere too.
        if (m_widths.at(column) > 0)
            Q_EMIT titleClicked(column);
    });
}

QString HeaderGrid::title(int column) const
{
    return m_model->headerData(column, Qt::Horizontal).toString();
}

void HeaderGrid::showTitle(int column)
{
    m_model->setHeaderData(column, Qt::Horizontal, m_titles->title(column));
    // Repaint now: a bulk action that follows keeps the event loop busy.
    horizontalHeader()->viewport()->repaint();
}

void HeaderGrid::setGridColumnWidth(int column, int width)
{
    // Out-of-range columns and unchanged widths are ignored; a negative width is stored as 0.
    if (column < 0 || column >= kColumnCount || m_widths.at(column) == width)
        return;
    m_widths[column] = qMax(0, width);
    applyWidths();
}

void HeaderGrid::applyWidths()
{
    // A zero-width column cannot be shown or hit; its line goes to the column before it.
    for (int c = 0; c < kColumnCount; ++c) {
        if (m_widths.at(c) == 0) {
            setColumnWidth(c, 0);
            continue;
        }
        // One pixel for this column's own line, plus one for each zero-width column right after
        // it. Example: widths 100, 0, 0, 50 give 103, 0, 0 and 51.
        int lines = 1;
        for (int next = c + 1; next < kColumnCount && m_widths.at(next) == 0; ++next)
            ++lines;
        setColumnWidth(c, m_widths.at(c) + lines);
    }
}

void HeaderGrid::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    Q_EMIT resized();
}
