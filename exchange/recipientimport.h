#pragma once

#include <QString>

#include <functional>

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
class RecipientImport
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

    static constexpr int kFirstRow = 3;

    explicit RecipientImport(Cursor& klient) : m_klient(klient) {}
    void setProgress(Progress progress) { m_progress = std::move(progress); }

    Result run(const SheetData& sheet, const QString& fileName);

    // Column B: a number that lost its leading zeros gets them back (12345 -> "012345").
    static QString indexText(const SheetCell& cell);

private:
    Cursor& m_klient;
    Progress m_progress;
};
