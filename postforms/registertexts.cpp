/*
 * Formats the register's date line and addressee text from plain values, keeping no state.
 */
#include "postforms/registertexts.h"

QString RegisterTexts::dateLine(const QDate& date, const QLocale& locale)
{
    return QStringLiteral("от ") + locale.toString(date, QLocale::ShortFormat) +
           QStringLiteral(" г.");
}

QString RegisterTexts::addressee(const QString& name, const QString& adres,
                                 const QString& indexPost)
{
    return name + QLatin1Char(' ') + adres + QLatin1Char(' ') + indexPost;
}
