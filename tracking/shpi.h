#pragma once

#include <QString>

// A postal identifier (ШПИ) of an internal item: 14 digits, the accepting office's index (6),
// the month (2), the item number (5) and a check digit. The check digit weighs the digits
// in odd positions by 3 and those in even positions by 1: (10 - sum mod 10) mod 10.
class Shpi
{
public:
    enum class Validity
    {
        Valid,
        WrongLength,
        NotDigits,
        WrongCheckDigit
    };

    static constexpr int kLength = 14;
    static constexpr int kMaxItem = 99999;

    // The check digit of the first 13 digits; -1 when they are not 13 digits.
    static int checkDigit(const QString& first13);
    static Validity validate(const QString& text);
    // A reason in Russian for a text that is not a valid identifier; empty when it is.
    static QString problem(const QString& text);

    // The first 8 digits (office index and month) and the item number of a valid identifier.
    static QString prefix(const QString& shpi) { return shpi.left(8); }
    static int item(const QString& shpi) { return shpi.mid(8, 5).toInt(); }
    // The identifier with that prefix and item number, check digit added.
    static QString make(const QString& prefix8, int item);

    // "123456 12 12345 6": easier to read aloud and to compare with the barcode's text.
    static QString grouped(const QString& shpi);
};
