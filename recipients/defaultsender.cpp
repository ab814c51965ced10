/*
 * Walks the shared senders cursor to set, find or check the default sender. `toggle()` writes the
 * Met flag on one row, clears it on the others, then moves the cursor onto the new default.
 */
#include "recipients/defaultsender.h"

#include "data/cursor.h"
#include "recipients/controlssuspension.h"

namespace {
const QString kMet = QStringLiteral("Met");
const QString kKod = QStringLiteral("Kod");
} // namespace

void DefaultSender::toggle(Cursor& myData)
{
    // An empty table has no sender to mark; editing it would make up a blank one.
    if (myData.recordCount() == 0 && myData.state() != Cursor::State::Insert)
        return;
    if (myData.value(kMet).toBool()) {
        myData.setValue(kMet, false);
        myData.refresh();
        return;
    }
    myData.setValue(kMet, true);
    myData.refresh();
    // The key of the row just marked, used to keep its flag and clear every other one.
    const QVariant chosen = myData.value(kKod);
    {
        // The suspension ends before the search below, so the controls resume and the cursor
        // refreshes first.
        const ControlsSuspension suspension(myData);
        for (myData.first(); !myData.eof(); myData.next()) {
            const bool isChosen = myData.value(kKod) == chosen;
            // Only rows whose flag is wrong are written.
            if (myData.value(kMet).toBool() != isChosen) {
                myData.setValue(kMet, isChosen);
                myData.refresh();
            }
        }
    }
    // Leaves the cursor on the chosen row, now the only one flagged.
    moveToDefault(myData);
}

bool DefaultSender::moveToDefault(Cursor& myData)
{
    for (myData.first(); !myData.eof(); myData.next()) {
        if (myData.value(kMet).toBool())
            return true;
    }
    return false;
}

bool DefaultSender::moveToDefaultOrFirst(Cursor& myData)
{
    if (moveToDefault(myData))
        return true;
    myData.first();
    return !myData.eof();
}

bool DefaultSender::currentIsIncomplete(const Cursor& myData)
{
    // No current row counts as incomplete.
    if (myData.isEmpty())
        return true;
    for (const char* field : {"Name", "IndexPost", "Adres"}) {
        if (myData.text(QLatin1String(field)).isEmpty())
            return true;
    }
    return false;
}
