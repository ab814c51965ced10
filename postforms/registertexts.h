#pragma once

#include <QDate>
#include <QLocale>
#include <QString>

// The register's printed texts.
class RegisterTexts
{
public:
    // "от " + the date in the locale's short date format + " г.".
    static QString dateLine(const QDate& date, const QLocale& locale);
    // Name, address and index as stored, untrimmed, one space between each: an empty
    // field still leaves its space.
    static QString addressee(const QString& name, const QString& adres, const QString& indexPost);
};
