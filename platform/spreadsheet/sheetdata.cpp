/*
 * Stores a sheet's cells sparsely: only rows holding a non-empty value get a vector of m_columns
 * cells. m_lastRow tracks the last used row, including rows whose values lie beyond the stored
 * columns.
 */
#include "platform/spreadsheet/sheetdata.h"

#include <algorithm>

const SheetCell& SheetData::cell(int row, int column) const
{
    static const SheetCell empty;
    // Any cell out of range or in an absent row reads as one shared empty cell.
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
    // A value past the column limit still marks its row as used but is not stored.
    if (column > m_columns)
        return true;
    auto it = m_rows.find(row);
    if (it == m_rows.end()) {
        // maxRows counts stored rows, not row numbers; for example, row 5000 on its own uses only
        // one of them.
        if (int(m_rows.size()) >= maxRows)
            return false;
        it = m_rows.emplace(row, std::vector<SheetCell>(size_t(m_columns))).first;
    }
    it->second[column - 1] = std::move(cell);
    return true;
}

void SheetData::clear()
{
    m_lastRow = 0;
    m_rows.clear();
}
