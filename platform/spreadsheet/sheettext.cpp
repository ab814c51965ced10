/*
 * Formats texts shared by the sheet readers: numbers without an exponent, and the row-limit
 * message with digits grouped the Russian way.
 */
#include "platform/spreadsheet/sheetreaderror.h"

#include <QLocale>

#include <cmath>

namespace SheetText {

QString number(double value)
{
    if (!std::isfinite(value))
        return {};
    // Also catches -0, which compares equal to 0.
    if (value == 0)
        return QStringLiteral("0"); // no "-0"
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

QString tooManyRows(int maxRows)
{
    return QStringLiteral("в файле больше %1 строк с данными; разделите его на части")
        .arg(QLocale(QLocale::Russian).toString(maxRows));
}

} // namespace SheetText
