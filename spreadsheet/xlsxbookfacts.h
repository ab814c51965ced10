#pragma once

#include "spreadsheet/sheetreaderror.h"

#include <QByteArray>

#include <map>
#include <string>
#include <vector>

// What of an .xlsx workbook's own parts decides how its cells read, taken from the parts
// before liborcus parses them: which sheet is active (the workbook view's tab), which cell
// formats show dates, and the date system. Parts that are damaged leave the defaults: the
// first sheet, no date formats, the 1900 system.
class XlsxBookFacts
{
public:
    // xl/workbook.xml
    void readWorkbook(const QByteArray& part);
    // xl/styles.xml
    void readStyles(const QByteArray& part);

    // The name of the active sheet; empty when the workbook marks none.
    const std::string& activeSheet() const { return m_activeSheet; }
    bool date1904() const { return m_date1904; }
    // The date format of cell format (xf) number `xf`.
    SheetText::DateFormat cellFormat(size_t xf) const;

private:
    std::string m_activeSheet;
    bool m_date1904 = false;
    std::vector<int> m_xfNumberFormats;       // cellXfs, in order: the numFmtId of each
    std::map<int, std::string> m_formatCodes; // numFmts: numFmtId -> formatCode
};
