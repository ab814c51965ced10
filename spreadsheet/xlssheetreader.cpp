#include "spreadsheet/xlssheetreader.h"

#include "spreadsheet/sheetdata.h"
#include "spreadsheet/sheetreaderror.h"
#include "spreadsheet/xlsrecords.h"

#include <QFile>

#include <freexl.h>

namespace {

// Closes a FreeXL handle on every way out; FreeXL wants it closed even after a failed open.
class Handle
{
public:
    ~Handle()
    {
        if (m_handle)
            freexl_close(m_handle);
    }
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

// What FreeXL hands over, as the suite shows it: dates as dd.MM.yyyy.
SheetCell cellOf(const FreeXL_CellValue& value)
{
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
        if (value.value.text_value)
            cell.text = QString::fromUtf8(value.value.text_value);
        break;
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME:
        // "2024-03-15", "2024-03-15 10:30:00" or "10:30:00"
        if (value.value.text_value) {
            const QString text = QString::fromUtf8(value.value.text_value);
            const QDate date = value.type == FREEXL_CELL_TIME
                                   ? QDate()
                                   : QDate::fromString(text.left(10), Qt::ISODate);
            const QTime time = value.type == FREEXL_CELL_DATE
                                   ? QTime(0, 0)
                                   : QTime::fromString(text.right(8), QStringLiteral("HH:mm:ss"));
            const bool valid = value.type == FREEXL_CELL_TIME ? time.isValid() : date.isValid();
            cell.text = valid ? SheetText::dateTime(date, time) : text;
        }
        break;
    default:
        break;
    }
    return cell;
}

} // namespace

bool XlsSheetReader::read(const QString& fileName, const ReadLimits& limits, SheetData* sheet,
                          QString* error)
{
    sheet->clear();
    // FreeXL reads neither the window record nor formulas, and reports an enciphered book
    // as damaged: those come from our own walk of the records.
    XlsRecords records;
    {
        QFile file(fileName);
        if (file.open(QIODevice::ReadOnly) && file.size() <= limits.maxFileBytes)
            records.read(file.readAll(), limits.columns, limits.maxRows * limits.columns);
    }
    if (records.encrypted()) {
        *error = SheetText::passwordProtected();
        return false;
    }
    const QByteArray path = QFile::encodeName(fileName);
    {
        // The short open reads the header only: an encrypted book is refused before its
        // cells are looked at.
        Handle info;
        const int rc = freexl_open_info(path.constData(), info.out());
        if (rc != FREEXL_OK) {
            *error = openError(rc);
            return false;
        }
        unsigned int password = 0;
        if (freexl_get_info(info.get(), FREEXL_BIFF_PASSWORD, &password) == FREEXL_OK &&
            password == FREEXL_BIFF_OBFUSCATED) {
            *error = SheetText::passwordProtected();
            return false;
        }
    }
    Handle handle;
    int rc = freexl_open(path.constData(), handle.out());
    if (rc != FREEXL_OK) {
        *error = openError(rc);
        return false;
    }
    unsigned int sheets = 0;
    freexl_get_info(handle.get(), FREEXL_BIFF_SHEET_COUNT, &sheets);
    const unsigned short active =
        unsigned(records.activeSheet()) < sheets ? (unsigned short)records.activeSheet() : 0;
    rc = freexl_select_active_worksheet(handle.get(), active);
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (rc == FREEXL_OK)
        rc = freexl_worksheet_dimensions(handle.get(), &rows, &columns);
    if (rc != FREEXL_OK) {
        *error = openError(rc);
        return false;
    }
    const auto put = [&](int row, int column, SheetCell cell) {
        if (cell.text.size() > limits.maxCellChars)
            cell.text.truncate(limits.maxCellChars);
        if (sheet->setCell(row, column, std::move(cell), limits.maxRows))
            return true;
        sheet->clear();
        *error = SheetText::tooManyRows(limits.maxRows);
        return false;
    };
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue value;
            if (freexl_get_cell_value(handle.get(), r, c, &value) != FREEXL_OK)
                continue;
            if (!put(int(r) + 1, int(c) + 1, cellOf(value)))
                return false;
        }
    }
    // Formula cells read empty from FreeXL; their stored results fill them.
    if (active == records.activeSheet()) {
        for (const XlsRecords::Cell& formula : records.formulas()) {
            if (!put(formula.row, formula.column, formula.cell))
                return false;
        }
    }
    return true;
}
