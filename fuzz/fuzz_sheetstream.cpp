// libFuzzer entry: one input is one answer of the reader program. Any outcome but a crash,
// a leak, a sanitizer report or a sheet beyond the limits is fine.
#include "spreadsheet/sheetdata.h"
#include "spreadsheet/sheetstream.h"

#include <QByteArray>
#include <QString>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Most inputs would fail the magic at once; give every one a chance to reach the body.
    QByteArray bytes = QByteArrayLiteral("MVSHEET1");
    bytes.append(reinterpret_cast<const char*>(data), qsizetype(size));
    ReadLimits limits;
    limits.maxRows = 100;
    limits.maxCellChars = 50;
    SheetData sheet;
    QString text;
    if (SheetStream::decode(bytes, limits, &sheet, &text) == SheetStream::Outcome::Read) {
        if (sheet.storedRows() > limits.maxRows || sheet.lastRow() > 1048576)
            std::abort();
        sheet.forEachCell([&](int row, int column, const SheetCell& cell) {
            if (row > sheet.lastRow() || column > limits.columns ||
                cell.text.size() > limits.maxCellChars)
                std::abort();
        });
    }
    return 0;
}
