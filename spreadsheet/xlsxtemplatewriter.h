#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// Writes a new .xlsx workbook made from a template workbook: everything of the template
// (styles, column widths, merged headings, page setup, other sheets) is kept, the first
// sheet's rows above the first data row stay as they are, and the data rows take the
// formatting of the template's first data row, as a spreadsheet program's "copy the row
// and insert it" would give them. Template rows below the first data row are dropped.
//
// The template's zip parts are copied and only the first sheet's XML is rewritten, so a
// template restyled by the user in their spreadsheet program is followed as it is. (A writer
// that builds a workbook from scratch, such as libxlsxwriter, could only re-create the
// styles it knows of.)
class XlsxTemplateWriter
{
public:
    // Fills `cells` with the next row's texts, column A first; false when there are no more.
    using NextRow = std::function<bool(QStringList* cells)>;

    // The output is replaced only when everything was written (QSaveFile). False with a
    // message in Russian naming the file at fault.
    static bool write(const QString& templatePath, const QString& outputPath, int firstDataRow,
                      const NextRow& nextRow, QString* error);
};
