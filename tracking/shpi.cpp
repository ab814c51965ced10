/*
 * Checks, builds and formats 14-digit postal identifiers. validate and problem both rest on
 * checkDigit; make appends the check digit to a prefix and a padded item number; grouped splits a
 * full identifier into blocks for display. Every function is static and keeps no state.
 */
#include "tracking/shpi.h"

namespace {

// True only when every character is an ASCII digit 0–9, so other Unicode digits fail. An empty
// text passes, which is why callers check the length first.
bool allDigits(const QString& text)
{
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

} // namespace

int Shpi::checkDigit(const QString& first13)
{
    if (first13.size() != kLength - 1 || !allDigits(first13))
        return -1;
    int sum = 0;
    for (int i = 0; i < first13.size(); ++i) {
        const int digit = first13.at(i).digitValue();
        // Positions count from 1: index 0 is an odd position.
        sum += (i % 2 == 0) ? digit * 3 : digit;
    }
    // The outer mod keeps the result a single digit: a sum ending in 0 gives 0, not 10. For
    // 1234567890123 the weighted sum is 109, so the check digit is (10 - 9) mod 10 = 1.
    return (10 - sum % 10) % 10;
}

Shpi::Validity Shpi::validate(const QString& text)
{
    if (text.size() != kLength)
        return Validity::WrongLength;
    if (!allDigits(text))
        return Validity::NotDigits;
    // By now the text is 14 digits, so checkDigit cannot return -1 here.
    if (checkDigit(text.left(kLength - 1)) != text.at(kLength - 1).digitValue())
        return Validity::WrongCheckDigit;
    return Validity::Valid;
}

QString Shpi::problem(const QString& text)
{
    switch (validate(text)) {
    case Validity::Valid:
        return QString();
    case Validity::WrongLength:
        return QStringLiteral("Идентификатор «%1» должен состоять из 14 цифр.").arg(text);
    case Validity::NotDigits:
        return QStringLiteral("В идентификаторе «%1» допустимы только цифры.").arg(text);
    case Validity::WrongCheckDigit:
        return QStringLiteral("У идентификатора «%1» неверная контрольная цифра (должна быть %2).")
            .arg(text)
            .arg(checkDigit(text.left(kLength - 1)));
    }
    return QString();
}

QString Shpi::make(const QString& prefix8, int item)
{
    // The item is zero-padded to five digits. A prefix that is not 8 digits, or an item needing
    // more than five, makes first13 the wrong length, so checkDigit gives -1 and the result is
    // empty.
    const QString first13 = prefix8 + QStringLiteral("%1").arg(item, 5, 10, QLatin1Char('0'));
    const int check = checkDigit(first13);
    return check < 0 ? QString() : first13 + QString::number(check);
}

QString Shpi::grouped(const QString& shpi)
{
    // Text of any other length is returned unchanged rather than split.
    if (shpi.size() != kLength)
        return shpi;
    return shpi.left(6) + QLatin1Char(' ') + shpi.mid(6, 2) + QLatin1Char(' ') + shpi.mid(8, 5) +
           QLatin1Char(' ') + shpi.right(1);
}
