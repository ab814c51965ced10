#pragma once

#include "printlog/printlogentry.h"

#include <QList>
#include <QString>

// Writes print log rows into a new workbook made from the journal template (title in row
// 1, column headings in row 2), one row per entry from row 3, the columns as the browser
// shows them.
class PrintLogExport
{
public:
    static constexpr int kFirstRow = 3;

    static bool write(const QList<PrintLogEntry>& entries, const QString& templatePath,
                      const QString& outputPath, QString* error);
};
