#pragma once

#include <QString>

#include <array>
#include <string>

class Cursor;
class RowRef;
class TDM;

// The five search texts of the recipient list and the row test they make: every non-empty
// text must occur, case-insensitively and trimmed, somewhere in its field.
class SearchFilter
{
public:
    // The boxes, in the order the test reads them.
    enum Box
    {
        Recipient = 0, // Name
        Index = 1,     // IndexPost
        Address = 2,   // Adres
        Group = 3,     // Kateg
        Note = 4,      // Prm
        BoxCount = 5
    };

    static QString fieldOf(Box box);

    // Resolves the fields once, so the test does not look them up by name for every row.
    void bindFields(Cursor& klient);

    // Keeps the box's text ready for the test: trimmed and folded once here rather than once
    // per row. True when the test only became stricter (the new text contains the old).
    bool setText(Box box, const QString& text);
    // The text as the test uses it: trimmed and case-folded.
    QString needle(Box box) const { return m_needles[box]; }

    bool matches(const RowRef& row) const;

    enum class Scope
    {
        AllRows,
        RowsInView // the texts only became stricter: rows out of view cannot pass
    };
    // Re-evaluates the rows with the current texts: a pending edit is stored with the
    // search suspended (so the search never refuses or hides the store), then filtering is
    // switched off and on, or only the rows in view are tested again. Filtering stays on.
    static void reapply(TDM& dm, Scope scope = Scope::AllRows);
    // Search mode on: filtering on and the guard set; off: both cleared.
    static void setSearchMode(TDM& dm, bool on);
    // First half of clearing the search: stores a pending edit and drops the filter
    // expression. The caller then empties the boxes.
    static void clearExpression(TDM& dm);

private:
    std::array<QString, BoxCount> m_needles;
    // The needles as one-byte folded texts, compared on the rows' texts folded as they are read; a
    // needle with a character that has no byte is compared on the stored texts instead.
    std::array<std::string, BoxCount> m_byteNeedles;
    std::array<bool, BoxCount> m_byteNeedleUsable{};
    std::array<int, BoxCount> m_fields{-1, -1, -1, -1, -1};
};
