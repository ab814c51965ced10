#pragma once

#include "postforms/postformreport.h"

#include <QLocale>

#include <optional>

// The register of registered items (form 103); never shown, it only carries QRReestr: the
// header with the print date, one numbered row per recipient, the closing part after the
// last row (on a page of its own when it does not fit below it).
class TFormReestr : public PostFormReport
{
    Q_OBJECT

public:
    explicit TFormReestr(QObject* parent = nullptr);

    Report& QRReestr() { return report(); }

    // The date line is written in this locale's short format; by default in the program's
    // locale as it is when the register prints.
    void setDateLocale(const QLocale& locale) { m_dateLocale = locale; }

    // Print hooks: each gets the text about to be printed and returns the text to print.
    QString QRSysData1Print(const QString& text) const;
    QString QRDBText1Print(const QString& text) const;

private:
    std::optional<QLocale> m_dateLocale;
};
