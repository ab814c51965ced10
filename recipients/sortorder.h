#pragma once

class Cursor;
class HeaderTitles;

// The recipient list's order: one named index of the recipients table, shown by the title
// of the sorted column (" А-Я" / " Я-А"). Titles change first, so a failing index
// selection leaves them ahead of the order until the next successful sort.
class SortOrder
{
public:
    enum class Direction
    {
        Ascending,
        Descending
    };

    // True for the columns that can be sorted (4 to 8).
    static bool isSortColumn(int column);

    // Base titles everywhere, primary order.
    static void clearindex(HeaderTitles& titles, Cursor& klient);
    static void sortBy(HeaderTitles& titles, Cursor& klient, int column, Direction direction);
    // A title click cycles ascending -> descending -> unsorted, judged by the title's text.
    static void cycle(HeaderTitles& titles, Cursor& klient, int column);
};
