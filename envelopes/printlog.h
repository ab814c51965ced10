#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <functional>

class Cursor;

// The print log ("PrintDaY"): one row per envelope printed, with the day, the sender, the
// envelope type and the recipient; beside each row, in the same transaction, the item's kind,
// its postal identifier and the addressee as printed. It is only ever appended to.
class PrintLog
{
public:
    // One appended row: its key, the recipient's key and whether the recipient was
    // registered (MetZakaz) or valuable (MetOpis) when it was logged.
    struct Appended
    {
        int kodPrintDay = 0;
        int kodKlient = 0;
        bool zakaz = false;
        bool opis = false;
    };

    // The postal identifier a recipient's envelope carried in this run; empty for none.
    using IdentifierOf = std::function<QString(int kodKlient)>;

    // Makes sure the log's file can take the items beside its rows (an older file gains
    // their table), so that a run learns of a problem before it prints. Throws DataError.
    static void prepare(Cursor& printDay);

    // Appends one row for every recipient in view, in the list's order, with the current
    // sender, and the items beside them, in one transaction (all rows or none); the
    // recipient cursor ends past its last row. Returns the rows appended, in order.
    static QList<Appended> append(Cursor& klient, const Cursor& myData, Cursor& printDay,
                                  const QString& razmer, const QDate& day,
                                  const IdentifierOf& identifierOf = {});
};
