#include "envelopes/printlog.h"

#include "data/cursor.h"
#include "data/writebatch.h"
#include "recipients/controlssuspension.h"

QList<PrintLog::Appended> PrintLog::append(Cursor& klient, const Cursor& myData, Cursor& printDay,
                                           const QString& razmer, const QDate& day)
{
    const QVariant sender =
        myData.isOpen() && !myData.isEmpty() ? myData.value(QStringLiteral("Kod")) : QVariant();
    // The log is a detail of the recipients: keep the bound lists quiet during the walk.
    const ControlsSuspension quietLog(printDay, ControlsSuspension::AtEnd::KeepCursor);
    const ControlsSuspension quietList(klient, ControlsSuspension::AtEnd::KeepCursor);
    // One transaction for the run: a run that fails or is killed logs all its envelopes or none.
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
        row.kodPrintDay = printDay.value(QStringLiteral("Kod")).toInt();
        row.kodKlient = klient.value(QStringLiteral("Kod")).toInt();
        row.zakaz = klient.text(QStringLiteral("MetZakaz")) == QLatin1String("True");
        row.opis = klient.text(QStringLiteral("MetOpis")) == QLatin1String("True");
        appended.append(row);
    }
    batch.commit();
    return appended;
}
