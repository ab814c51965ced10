/*
 * Hooks two register elements to this form. The date system field prints the print date in the
 * chosen locale. The addressee element prints name, address and index from the recipient row being
 * laid out. Outside a layout, when PostFormReport has no date or row, both hooks return the
 * engine's text unchanged.
 */
#include "postforms/tformreestr.h"

#include "postforms/registertexts.h"
#include "report/reportrowsource.h"

TFormReestr::TFormReestr(QObject* parent)
    : PostFormReport(QStringLiteral("QRReestr"), PostFormGeometry::registerPage(),
                     PostFormGeometry::registerElements(), parent)
{
    setObjectName(QStringLiteral("TFormReestr"));
    // The hooks capture this, so they are valid only while the form lives.
    report().setTextHook(QStringLiteral("QRSysData1"),
                         [this](const QString& text) { return QRSysData1Print(text); });
    report().setTextHook(QStringLiteral("QRDBText1"),
                         [this](const QString& text) { return QRDBText1Print(text); });
}

QString TFormReestr::QRSysData1Print(const QString& text) const
{
    // The engine's date text is replaced by the date of this print in the user's format.
    if (!printDate().isValid())
        return text;
    // Without a locale set, a default QLocale is built at each call, so a change to the program's
    // locale shows in the next register.
    return RegisterTexts::dateLine(printDate(), m_dateLocale.value_or(QLocale()));
}

QString TFormReestr::QRDBText1Print(const QString& text) const
{
    // Only a layout in progress has a recipient row; otherwise the engine's text is kept.
    const ReportRowSource* row = recipientRow();
    if (!row)
        return text;
    return RegisterTexts::addressee(row->value(QStringLiteral("Name")).toString(),
                                    row->value(QStringLiteral("Adres")).toString(),
                                    row->value(QStringLiteral("IndexPost")).toString());
}
