#pragma once

#include <QString>

#include <limits>
#include <map>
#include <vector>

// One cell as the import reads it: its text, and whether it was a number (whose text is
// then its plain decimal form).
struct SheetCell
{
    QString text;
    bool number = false;
    double value = 0;
};

// What a reader keeps of a worksheet: the cells of the first columns, by row, and the row of
// the last used cell anywhere on the sheet. Rows and columns count from 1; blank rows cost
// nothing, so a sheet whose last cell is far down stays small.
class SheetData
{
public:
    // Hears of each kept cell as it is stored, and of the sheet being emptied: a reader can
    // pass rows on while it still reads the rest.
    class Watcher
    {
    public:
        virtual ~Watcher() = default;
        virtual void cellStored(int row, int column) = 0;
        virtual void cleared() = 0;
    };

    explicit SheetData(int columns = 5) : m_columns(columns) {}
    void setWatcher(Watcher* watcher) { m_watcher = watcher; }

    int columns() const { return m_columns; }
    // Row of the last used cell (any column); 0 for an empty sheet.
    int lastRow() const { return m_lastRow; }
    // Rows that hold at least one kept cell.
    int storedRows() const { return int(m_rows.size()); }

    // Kept cells with a value.
    int storedCells() const;
    // Calls f(row, column, cell) for each kept cell with a value, by row, then column.
    template <class F> void forEachCell(F f) const
    {
        forEachCellInRows(std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), f);
    }
    // The same for the rows from `first` to `last`.
    template <class F> void forEachCellInRows(int first, int last, F f) const
    {
        for (auto it = m_rows.lower_bound(first); it != m_rows.end() && it->first <= last; ++it) {
            for (size_t c = 0; c < it->second.size(); ++c) {
                if (!it->second[c].text.isEmpty())
                    f(it->first, int(c) + 1, it->second[c]);
            }
        }
    }

    // An empty cell, or one outside the kept columns, reads as empty text.
    const SheetCell& cell(int row, int column) const;
    QString text(int row, int column) const { return cell(row, column).text; }

    // Notes a used cell; a cell of a kept column is stored. Returns false when that would
    // store more than maxRows rows.
    bool setCell(int row, int column, SheetCell cell, int maxRows);
    void noteUsedRow(int row);
    void clear();

private:
    int m_columns;
    int m_lastRow = 0;
    std::map<int, std::vector<SheetCell>> m_rows;
    Watcher* m_watcher = nullptr;
};
