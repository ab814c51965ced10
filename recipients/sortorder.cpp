/*
 * Keeps the recipient list's order in two places only: the titles of columns Name to Prm and the
 * cursor's index name. cycle reads the clicked column's title to choose the next step. sortBy
 * always resets every title and the index through clearindex before it marks one column and
 * selects that column's index.
 */
#include "recipients/sortorder.h"

#include "data/cursor.h"
#include "recipients/headertitles.h"

namespace {

struct SortColumn
{
    const char* base;
    const char* ascendingIndex;
    const char* descendingIndex;
};

// Columns 4 to 8, in order.
constexpr SortColumn kColumns[] = {
    {"Получатель", "Name1", "Name2"}, {"Индекс", "Index1", "Index2"}, {"Адрес", "Adres1", "Adres2"},
    {"Группа", "kateg1", "kateg2"},   {"Примечание", "Prm1", "Prm2"},
};
constexpr int kFirstColumn = HeaderTitles::Name;

QString baseTitle(int column)
{
    // kColumns is indexed by column minus kFirstColumn, so callers pass only columns that
    // isSortColumn accepts.
    return QString::fromUtf8(kColumns[column - kFirstColumn].base);
}

QString directedTitle(int column, SortOrder::Direction direction)
{
    // For the Name column this gives "Получатель А-Я" ascending and "Получатель Я-А" descending.
    return baseTitle(column) + (direction == SortOrder::Direction::Ascending
                                    ? QStringLiteral(" А-Я")
                                    : QStringLiteral(" Я-А"));
}

QString indexName(int column, SortOrder::Direction direction)
{
    const SortColumn& c = kColumns[column - kFirstColumn];
    return QLatin1String(direction == SortOrder::Direction::Ascending ? c.ascendingIndex
                                                                      : c.descendingIndex);
}

} // namespace

bool SortOrder::isSortColumn(int column)
{
    return column >= kFirstColumn && column <= HeaderTitles::Prm;
}

void SortOrder::clearindex(HeaderTitles& titles, Cursor& klient)
{
    for (int column = kFirstColumn; column <= HeaderTitles::Prm; ++column)
        titles.setTitle(column, baseTitle(column));
    klient.setIndexName(QString());
}

void SortOrder::sortBy(HeaderTitles& titles, Cursor& klient, int column, Direction direction)
{
    if (!isSortColumn(column))
        return;
    clearindex(titles, klient);
    titles.setTitle(column, directedTitle(column, direction));
    klient.setIndexName(indexName(column, direction));
}

void SortOrder::cycle(HeaderTitles& titles, Cursor& klient, int column)
{
    if (!isSortColumn(column))
        return;
    const QString title = titles.title(column);
    // Example: "Индекс" sorts by Index1 and becomes "Индекс А-Я", the next click sorts by Index2,
    // and the one after restores the base titles with no index. A title matching none of the three
    // texts is left alone.
    if (title == baseTitle(column))
        sortBy(titles, klient, column, Direction::Ascending);
    else if (title == directedTitle(column, Direction::Ascending))
        sortBy(titles, klient, column, Direction::Descending);
    else if (title == directedTitle(column, Direction::Descending))
        clearindex(titles, klient);
}
