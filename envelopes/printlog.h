#pragma once

#include <QDate>
#include <QList>
#include <QString>

class Cursor;

// The print log ("PrintDaY"): one row per envelope printed, with the day, the sender, the
// envelope type and the recipient. It is only ever appended to.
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

    // Appends one row for every recipient in view, in the list's order, with the current
    // sender, in one transaction (all rows or none); the recipient cursor ends past its
    // last row. Returns the rows appended, in order.
    static QList<Appended> append(Cursor& klient, const Cursor& myData, Cursor& printDay,
                                  const QString& razmer, const QDate& day);
};
