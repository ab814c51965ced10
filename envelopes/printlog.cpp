#include "envelopes/printlog.h"

#include "data/cursor.h"
#include "data/printlogitems.h"
#include "data/writebatch.h"
#include "recipients/controlssuspension.h"

namespace {

// The key of the row just posted. After a post the log cursor may stand on another row of
// the recipient's log, but keys only grow: the new row has the largest in view.
int newestKey(const Cursor& printDay)
{
    const int field = printDay.fieldIndex(QStringLiteral("Kod"));
    int key = 0;
    for (int row = 0; row < printDay.recordCount(); ++row)
        key = std::max(key, printDay.valueAt(row, field).toInt());
    return key;
}

} // namespace

void PrintLog::prepare(Cursor& printDay)
{
    PrintLogItems(printDay).prepare();
}

QList<PrintLog::Appended> PrintLog::append(Cursor& klient, const Cursor& myData, Cursor& printDay,
                                           const QString& razmer, const QDate& day,
                                           const IdentifierOf& identifierOf)
{
    PrintLogItems items(printDay);
    items.prepare(); // before the batch: it takes the file's write lock itself
    const QVariant sender =
        myData.isOpen() && !myData.isEmpty() ? myData.value(QStringLiteral("Kod")) : QVariant();
    // The log is a detail of the recipients: keep the bound lists quiet during the walk.
    const ControlsSuspension quietLog(printDay, ControlsSuspension::AtEnd::KeepCursor);
    const ControlsSuspension quietList(klient, ControlsSuspension::AtEnd::KeepCursor);
    // One transaction for the run and its items: a run that fails or is killed logs all its
    // envelopes with their items, or nothing.
    WriteBatch batch(printDay, WriteBatch::OnFailure::AllOrNothing);
    QList<Appended> appended;
    for (klient.first(); !klient.eof(); klient.next()) {
        printDay.insert(); // the key rule numbers the row
        printDay.setValue(QStringLiteral("Data"), day);
        printDay.setValue(QStringLiteral("KodMyData"), sender);
        printDay.setValue(QStringLiteral("Razmer"), razmer);
        printDay.setValue(QStringLiteral("KodKlient"), klient.value(QStringLiteral("Kod")));
        printDay.post();
        Appended row;
        row.kodPrintDay = newestKey(printDay);
        row.kodKlient = klient.value(QStringLiteral("Kod")).toInt();
        row.zakaz = klient.text(QStringLiteral("MetZakaz")) == QLatin1String("True");
        row.opis = klient.text(QStringLiteral("MetOpis")) == QLatin1String("True");
        PrintLogItems::Item item;
        item.kodPrintDay = row.kodPrintDay;
        item.zakaz = row.zakaz;
        item.opis = row.opis;
        item.shpi = identifierOf ? identifierOf(row.kodKlient) : QString();
        // The fields as stored, as the envelope and the register print them.
        item.name = klient.text(QStringLiteral("Name"));
        item.adres = klient.text(QStringLiteral("Adres"));
        item.indexPost = klient.text(QStringLiteral("IndexPost"));
        items.write(item);
        appended.append(row);
    }
    batch.commit();
    return appended;
}
