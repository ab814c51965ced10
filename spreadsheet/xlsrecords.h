#pragma once

#include "spreadsheet/sheetdata.h"
#include "spreadsheet/sheetreaderror.h"

#include <QByteArray>

#include <vector>

// What FreeXL leaves out of a legacy workbook (.xls, BIFF5 and BIFF8), found by walking its
// records: whether it is encrypted, which sheet tab is active, and the stored results of
// the active sheet's formulas. Reads the compound file itself, trusting none of its
// numbers: whatever does not add up reads as a book without any of these.
class XlsRecords
{
public:
    struct Cell
    {
        int row = 0;    // from 1
        int column = 0; // from 1
        SheetCell cell;
    };

    // False when the bytes hold no workbook stream that can be walked.
    bool read(const QByteArray& file, int columns, int maxCells);

    bool encrypted() const { return m_encrypted; }
    // The tab shown when the book was saved (its window record); 0 when none is marked.
    int activeSheet() const { return m_activeSheet; }
    // Formula cells of the active sheet within the kept columns, with their stored results.
    const std::vector<Cell>& formulas() const { return m_formulas; }

private:
    void walkGlobals(const QByteArray& stream);
    void walkSheet(const QByteArray& stream, qint64 offset, int columns, int maxCells);
    SheetText::DateFormat cellFormat(int xf) const;
    // A string of the record `data` at `at`, its length in `lengthBytes` bytes before it.
    QString text(const QByteArray& data, qint64 at, int lengthBytes) const;

    bool m_encrypted = false;
    bool m_biff8 = true;
    bool m_date1904 = false;
    int m_codePage = 1252;
    int m_activeSheet = 0;
    std::vector<qint64> m_sheetOffsets;
    std::vector<int> m_xfFormats;                   // number format of each cell format (XF)
    std::vector<std::pair<int, QString>> m_formats; // FORMAT records: number, code
    std::vector<Cell> m_formulas;
};
