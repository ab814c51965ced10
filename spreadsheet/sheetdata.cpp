/*
 * Keeps the cells of the first m_columns columns in a map from row to a vector of that width, and
 * tracks the last used row apart from it, so that cells beyond the kept columns still raise
 * lastRow. setCell is the only way cells get in; it tells the watcher of each stored cell, and
 * clear tells it the sheet was emptied.
 */
#include "spreadsheet/sheetdata.h"

#include <algorithm>
#include <iterator>

const SheetCell& SheetData::cell(int row, int column) const
{
    // One shared empty cell is returned by reference for every miss.
    static const SheetCell empty;
    if (column < 1 || column > m_columns)
        return empty;
    const auto it = m_rows.find(row);
    if (it == m_rows.end())
        return empty;
    return it->second[column - 1];
}

int SheetData::storedCells() const
{
    int count = 0;
    forEachCell([&count](int, int, const SheetCell&) { ++count; });
    return count;
}

void SheetData::noteUsedRow(int row)
{
    m_lastRow = std::max(m_lastRow, row);
}

bool SheetData::setCell(int row, int column, SheetCell cell, int maxRows)
{
    if (row < 1 || column < 1)
        return true;
    if (cell.text.isEmpty())
        return true; // an empty value does not make a cell used
    noteUsedRow(row);
    if (column > m_columns)
        return true;
    // Cells arrive row by row, mostly: the last row, or a new one after it, is found at once.
    auto it = m_rows.end();
    // With rows 1 to 10 stored, row 10 reuses the last entry, row 11 inserts at end(), and row 4
    // falls back to lower_bound.
    if (!m_rows.empty()) {
        const auto last = std::prev(it);
        if (last->first == row)
            it = last;
        else if (last->first > row)
            it = m_rows.lower_bound(row);
    }
    if (it == m_rows.end() || it->first != row) {
        // maxRows limits stored rows only, and the refused cell's row has already raised lastRow.
        if (int(m_rows.size()) >= maxRows)
            return false;
        it = m_rows.emplace_hint(it, row, std::vector<SheetCell>(size_t(m_columns)));
    }
    it->second[column - 1] = std::move(cell);
    if (m_watcher)
        m_watcher->cellStored(row, column);
    return true;
}

void SheetData::clear()
{
    m_lastRow = 0;
    m_rows.clear();
    if (m_watcher)
        m_watcher->cleared();
}
