#pragma once

#include "spreadsheet/sheetfeed.h"

#include <QString>

#include <functional>
#include <memory>

class Cursor;
class SheetData;
struct SheetCell;

// The import walk over a read sheet: rows 3 to the last used row, columns A-E into Name,
// IndexPost, Adres, Kateg and Prm of the recipients cursor. A row whose name and address
// equal those of a recipient the list shows (exact, case-sensitive) is skipped; a row with
// neither is not inserted into a non-empty list; after a row that is not a duplicate, a
// current recipient left with blank name, index and address is deleted. Works on the
// cursor as the list presents it (its filter, if on, included) and writes in one batch: a
// process killed during the walk leaves none of its rows. A failing store throws DataError
// naming the file and the row; rows stored before it stay.
//
// The walk may start while the file is still read: given to the reader as its feed, it
// stores the rows read so far inside the batch; finish() then walks the rest and commits,
// and abandon() (the read failed) undoes all of it.
class RecipientImport : public SheetFeed
{
public:
    struct Result
    {
        int rowsRead = 0; // sheet rows walked
        int added = 0;    // recipients added and kept
        int skipped() const { return rowsRead - added; }
    };
    // Called with the number of rows inserted so far, after each insert.
    using Progress = std::function<void(int inserted)>;
    // Called before rows are walked, with the sheet's last row as far as it is known (the
    // last one settled while the file is still read); `starting` at the walk's first rows.
    using Rows = std::function<void(int lastRow, bool starting)>;

    static constexpr int kFirstRow = 3;

    explicit RecipientImport(Cursor& klient);
    // An import neither finished nor abandoned is abandoned.
    ~RecipientImport() override;
    RecipientImport(const RecipientImport&) = delete;
    RecipientImport& operator=(const RecipientImport&) = delete;

    void setProgress(Progress progress) { m_progress = std::move(progress); }
    void setRows(Rows rows) { m_rows = std::move(rows); }

    Result run(const SheetData& sheet, const QString& fileName);

    // Walks the rest of the read sheet and commits.
    Result finish(const SheetData& sheet, const QString& fileName);
    // The file could not be read: the table and the cursor are as they were before.
    void abandon();

    void rowsSettled(const SheetData& sheet, int row) override;
    void rowsUnsettled() override;

    // Column B: a number that lost its leading zeros gets them back (12345 -> "012345").
    static QString indexText(const SheetCell& cell);

private:
    class Walk;
    void walkTo(const SheetData& sheet, int end, int lastRow, int expectedRows);

    Cursor& m_klient;
    Progress m_progress;
    Rows m_rows;
    std::unique_ptr<Walk> m_walk;
    bool m_walkAtEnd = false; // rows are walked only once the sheet is whole
};
