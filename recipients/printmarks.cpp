/*
 * Sets and clears the print, inventory, registered and notification marks on the recipients
 * cursor, stored as the text "True" or "False". Single-row toggles edit and post the current row.
 * Bulk actions suspend the controls and walk the rows inside one all-or-nothing write batch that
 * is committed once at the end. The title functions tie the bulk mark action to the text of header
 * column 0 and keep that text true when the walk fails.
 */
#include "recipients/printmarks.h"

#include "data/cursor.h"
#include "data/writebatch.h"
#include "recipients/controlssuspension.h"
#include "recipients/headertitles.h"

#include <functional>

namespace {

const QString kTrue = QStringLiteral("True");
const QString kFalse = QStringLiteral("False");

// A kind's own mark field and the two other kinds' fields that it clears.
struct KindFields
{
    const char* mark;
    const char* other1;
    const char* other2;
};

KindFields fieldsOf(PrintMarks::EnvelopeKind kind)
{
    switch (kind) {
    case PrintMarks::EnvelopeKind::Simple:
        return {"MetPrint", "MetOpis", "MetZakaz"};
    case PrintMarks::EnvelopeKind::Registered:
        return {"MetZakaz", "MetOpis", "MetPrint"};
    case PrintMarks::EnvelopeKind::Valuable:
        return {"MetOpis", "MetZakaz", "MetPrint"};
    }
    return {"MetPrint", "MetOpis", "MetZakaz"};
}

bool hasCurrentRow(const Cursor& klient)
{
    return klient.isOpen() && !klient.isEmpty();
}

// Runs step on every row in view, each current in turn, ending on the last row as a walk
// from first to last does. Where storing the fields keeps the rows in place, the rows are
// taken in the order the file keeps them, so that a walk over a large table writes its pages
// one after another instead of holding all of them until the commit.
void walkRows(Cursor& klient, const QStringList& writtenFields, const std::function<void()>& step)
{
    // If storing could move rows, they are walked by first and next instead.
    if (!klient.keepsPositionsStoring(writtenFields)) {
        for (klient.first(); !klient.eof(); klient.next())
            step();
        return;
    }
    for (const int position : klient.positionsInStoredOrder()) {
        klient.moveTo(position);
        step();
    }
    klient.last();
}

} // namespace

void PrintMarks::toggleEnvelope(Cursor& klient, EnvelopeKind kind)
{
    if (!hasCurrentRow(klient))
        return;
    const KindFields f = fieldsOf(kind);
    klient.edit();
    // Any text other than "True", empty text included, counts as off, so the toggle turns it on.
    const bool nowOn = klient.text(QLatin1String(f.mark)) != kTrue;
    klient.setValue(QLatin1String(f.mark), nowOn ? kTrue : kFalse);
    // Turning a kind on clears the other two, so a row carries at most one envelope kind. Turning
    // it off leaves the other marks alone.
    if (nowOn) {
        klient.setValue(QLatin1String(f.other1), kFalse);
        klient.setValue(QLatin1String(f.other2), kFalse);
    }
    klient.post();
}

void PrintMarks::toggleNotification(Cursor& klient)
{
    if (!hasCurrentRow(klient))
        return;
    klient.edit();
    const bool on = klient.text(QStringLiteral("MetUvedomlenie")) == kTrue;
    klient.setValue(QStringLiteral("MetUvedomlenie"), on ? kFalse : kTrue);
    klient.post();
}

void PrintMarks::setSimpleOnVisibleRows(Cursor& klient, bool mark)
{
    ControlsSuspension suspension(klient);
    WriteBatch batch(klient, WriteBatch::OnFailure::AllOrNothing);
    // The written fields are passed so `walkRows()` can choose the stored order when writing them
    // keeps rows in place.
    walkRows(klient,
             {QStringLiteral("MetPrint"), QStringLiteral("MetOpis"), QStringLiteral("MetZakaz")},
             [&] {
                 klient.edit();
                 klient.setValue(QStringLiteral("MetPrint"), mark ? kTrue : kFalse);
                 // Unmarking clears only the print mark.
                 if (mark) {
                     klient.setValue(QStringLiteral("MetOpis"), kFalse);
                     klient.setValue(QStringLiteral("MetZakaz"), kFalse);
                 }
                 klient.refresh();
             });
    batch.commit();
}

void PrintMarks::clearAll(Cursor& klient)
{
    ControlsSuspension suspension(klient);
    // Removing the filter makes the walk clear hidden rows too, unlike the visible-rows mark.
    klient.setFiltered(false);
    WriteBatch batch(klient, WriteBatch::OnFailure::AllOrNothing);
    const QStringList marks = {QStringLiteral("MetPrint"), QStringLiteral("MetZakaz"),
                               QStringLiteral("MetOpis"), QStringLiteral("MetUvedomlenie")};
    walkRows(klient, marks, [&] {
        for (const QString& mark : marks) {
            // Only marks that are set are written, so rows with nothing marked cost no edit.
            if (klient.text(mark) == kTrue) {
                klient.edit();
                klient.setValue(mark, kFalse);
                klient.refresh();
            }
        }
    });
    batch.commit();
}

void PrintMarks::markAllByTitle(HeaderTitles& titles, Cursor& klient)
{
    // The title switches between the start title and "[x] Печать". Any other text means the column
    // is in another state, and nothing happens.
    const QString unmarked = HeaderTitles::startTitle(HeaderTitles::NamePrint);
    const QString marked = QStringLiteral("[x] Печать");
    const QString title = titles.title(HeaderTitles::NamePrint);
    if (title != unmarked && title != marked)
        return;
    const bool mark = title == unmarked;
    // The title changes before the walk and is restored if the walk throws, since the batch then
    // stores nothing.
    titles.setTitle(HeaderTitles::NamePrint, mark ? marked : unmarked);
    try {
        setSimpleOnVisibleRows(klient, mark);
    } catch (...) {
        // The walk stored nothing: the title goes back to saying what is true.
        titles.setTitle(HeaderTitles::NamePrint, title);
        throw;
    }
}

void PrintMarks::clearAllMarks(HeaderTitles& titles, Cursor& klient)
{
    // If the walk throws, the titles below are not reset and still match the stored marks.
    clearAll(klient);
    for (int column : {HeaderTitles::NamePrint, HeaderTitles::NameOpis, HeaderTitles::NameZakaz})
        titles.setTitle(column, HeaderTitles::startTitle(column));
}
