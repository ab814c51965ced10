#pragma once

class Cursor;
class HeaderTitles;

// The print marks of recipients, as every window sets them: one recipient's envelope kind
// or notification, the simple mark over the rows in view, and all marks of the table.
// They act on the shared recipients cursor; a failing store throws DataError. A walk over
// many rows is one transaction: it is stored whole or, when it fails or the program is
// killed, not at all, and the cursor then shows again what the file holds.
class PrintMarks
{
public:
    enum class EnvelopeKind
    {
        Simple,
        Registered,
        Valuable
    };

    // Turning one kind on turns the other two off; turning it off touches nothing else.
    // Does nothing while the cursor is closed or no row passes its filter.
    static void toggleEnvelope(Cursor& klient, EnvelopeKind kind);
    static void toggleNotification(Cursor& klient);

    // Sets (or clears) the simple mark of every row passing the filter; marking also
    // clears the registered and valuable marks. Bound controls are suspended throughout.
    static void setSimpleOnVisibleRows(Cursor& klient, bool mark);

    // Sets every "True" mark of every row to "False", with filtering switched off (and left
    // off). Rows without a mark are not written.
    static void clearAll(Cursor& klient);

    // The first header title's click: "[  ] Печать" marks the rows in view, "[x] Печать"
    // unmarks them, any other text does nothing. The title flips before the walk, and back
    // when the walk fails (it then stored nothing).
    static void markAllByTitle(HeaderTitles& titles, Cursor& klient);
    // "Отменить выделенное": clearAll(), then the mark titles back to their start texts.
    static void clearAllMarks(HeaderTitles& titles, Cursor& klient);
};
