#include "platform/spreadsheet/xlssheetreader.h"

#include "platform/spreadsheet/sheetdata.h"
#include "platform/spreadsheet/sheetreaderror.h"

#include <QFile>

#include <freexl.h>

#include <algorithm>

namespace {

// Closes a FreeXL handle on every way out; FreeXL wants it closed even after a failed open.
class Handle
{
public:
    ~Handle()
    {
        // Only a handle that was set is closed; an open that leaves it null closes nothing.
        if (m_handle)
            freexl_close(m_handle);
    }
    // Gives FreeXL the address to fill, so the resulting handle stays owned by this object.
    const void** out() { return &m_handle; }
    const void* get() const { return m_handle; }

private:
    const void* m_handle = nullptr;
};

QString openError(int code)
{
    switch (code) {
    case FREEXL_FILE_NOT_FOUND:
        return QStringLiteral("файл не найден или не читается");
    case FREEXL_INSUFFICIENT_MEMORY:
        return QStringLiteral("книга слишком велика для чтения");
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_CFBF_INVALID_SIGNATURE:
        return QStringLiteral("это не книга Excel (.xls)");
    default:
        return QStringLiteral("книга Excel (.xls) повреждена и не может быть прочитана (код %1)")
            .arg(code);
    }
}

} // namespace

bool XlsSheetReader::read(const QString& fileName, const ReadLimits& limits, SheetData* sheet,
                          QString* error)
{
    sheet->clear();
    const QByteArray path = QFile::encodeName(fileName);
    {
        // The short open reads the header only: an encrypted book is refused before its
        // cells are looked at.
        Handle info;
        // Errors here are reported with the same messages as the full open.
        const int rc = freexl_open_info(path.constData(), info.out());
        if (rc != FREEXL_OK) {
            *error = openError(rc);
            return false;
        }
        // Stays zero unless FreeXL reports otherwise, so a failed info query is not treated as a
        // refusal.
        unsigned int password = 0;
        if (freexl_get_info(info.get(), FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK &&
            password == FREEXL_BIFF_OBFUSCATED) {
            *error =
                QStringLiteral("книга защищена паролем; снимите защиту и сохраните файл заново");
            return false;
        }
    }
    Handle handle;
    int rc = freexl_open(path.constData(), handle.out());
    if (rc != FREEXL_OK) {
        *error = openError(rc);
        return false;
    }
    // An error from selecting the sheet skips the dimensions query and is reported below.
    rc = freexl_select_active_worksheet(handle.get(), 0);
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (rc == FREEXL_OK)
        rc = freexl_worksheet_dimensions(handle.get(), &rows, &columns);
    if (rc != FREEXL_OK) {
        *error = openError(rc);
        return false;
    }
    // FreeXL counts rows and columns from 0 and SheetData from 1, hence the + 1 below; for
    // example, FreeXL cell (0, 2) becomes row 1, column 3.
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue value;
            // An unreadable cell is skipped rather than failing the whole book.
            if (freexl_get_cell_value(handle.get(), r, c, &value) != FREEXL_OK)
                continue;
            SheetCell cell;
            switch (value.type) {
            case FREEXL_CELL_INT:
                cell.number = true;
                cell.value = value.value.int_value;
                cell.text = QString::number(value.value.int_value);
                break;
            case FREEXL_CELL_DOUBLE:
                cell.number = true;
                cell.value = value.value.double_value;
                cell.text = SheetText::number(value.value.double_value);
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
            // Dates and times are read from text_value like strings, so they are kept as text, not
            // as numbers.
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                if (value.value.text_value) {
                    cell.text = QString::fromUtf8(value.value.text_value);
                    // Long texts are cut to maxCellChars. A null text leaves the cell empty, and
                    // setCell then stores nothing.
                    if (cell.text.size() > limits.maxCellChars)
                        cell.text.truncate(limits.maxCellChars);
                }
                break;
            // Any other type leaves the text empty, so setCell stores nothing for it.
            default:
                break;
            }
            // setCell returns false only when a new row would go over maxRows; the sheet is then
            // emptied so that no partial book remains.
            if (!sheet->setCell(int(r) + 1, int(c) + 1, std::move(cell), limits.maxRows)) {
                sheet->clear();
                *error = SheetText::tooManyRows(limits.maxRows);
                return false;
            }
        }
    }
    return true;
}
