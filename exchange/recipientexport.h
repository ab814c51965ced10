#pragma once

#include <QString>

#include <functional>

class Cursor;

// Writes every recipient into a new workbook made from the export template: the search
// filter is switched off first (and stays off), then the rows go out in the list's current
// order from row 3 on, columns A-E from Name, IndexPost, Adres, Kateg and Prm.
class RecipientExport
{
public:
    static constexpr int kFirstRow = 3;
    // Called with the current row number (1-based) as the walk moves.
    using Progress = std::function<void(int row)>;

    // Number of recipients written; 0 writes no file at all. -1 with a message in Russian
    // when the workbook could not be written.
    static int run(Cursor& klient, const QString& templatePath, const QString& outputPath,
                   const Progress& progress, QString* error);

    // A new name in `folder` for an export made on `date`: "Получатели 2026-12-15.xlsx",
    // then "... (2).xlsx" and so on, never a file that exists.
    static QString newFileName(const QString& folder, const QDate& date);
};
