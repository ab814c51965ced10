#pragma once

#include <QDate>
#include <QString>

class Cursor;

// The print log ("PrintDaY"): one row per envelope printed, with the day, the sender, the
// envelope type and the recipient. It is only ever appended to.
class PrintLog
{
public:
    // Appends one row for every recipient in view, in the list's order, with the current
    // sender, in one transaction (all rows or none); the recipient cursor ends past its
    // last row.
    static void append(Cursor& klient, const Cursor& myData, Cursor& printDay,
                       const QString& razmer, const QDate& day);
};
