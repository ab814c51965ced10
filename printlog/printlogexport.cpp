#include "printlog/printlogexport.h"

#include "printlog/printlogmodel.h"
#include "spreadsheet/xlsxtemplatewriter.h"

// Streams the entries into the template writer one row per callback, each row being the texts the
// browser shows for that entry.
bool PrintLogExport::write(const QList<PrintLogEntry>& entries, const QString& templatePath,
                           const QString& outputPath, QString* error)
{
    qsizetype next = 0;
    return XlsxTemplateWriter::write(
        templatePath, outputPath, kFirstRow,
        [&](QStringList* cells) {
            // Returning false tells the writer there are no more rows. next counts the entries
            // already handed out.
            if (next >= entries.size())
                return false;
            *cells = PrintLogModel::texts(entries.at(next++));
            return true;
        },
        error);
}
