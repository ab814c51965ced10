#pragma once

#include <QDate>
#include <QString>

// One row of the print log as the browser shows it: the logged envelope with the addressee as
// printed (the recipient's present data for rows logged before that was kept), the sender's
// present name, and the item kind and identifier recorded with it.
struct PrintLogEntry
{
    enum class Kind
    {
        Unknown, // logged before item kinds were recorded
        Simple,
        Registered,
        Valuable
    };

    int kodPrintDay = 0;
    QDate date;
    int kodKlient = 0;
    QString name; // empty when not kept and the recipient has been deleted
    QString adres;
    QString indexPost;
    bool addresseeAsSent = false; // false: logged before it was kept, shown as it is now
    QString razmer;
    QString sender;
    Kind kind = Kind::Unknown;
    bool registered = false; // listed in the register (form 103)
    QString shpi;

    QString kindText() const
    {
        switch (kind) {
        case Kind::Simple:
            return QStringLiteral("Простое");
        case Kind::Registered:
            return QStringLiteral("Заказное");
        case Kind::Valuable:
            return QStringLiteral("Ценное");
        case Kind::Unknown:
            break;
        }
        return QString();
    }
};
