#include "spreadsheet/sheetreaderror.h"

#include <QLocale>

#include <cmath>
#include <string>

namespace SheetText {

QString number(double value)
{
    if (!std::isfinite(value))
        return {};
    if (value == 0)
        return QStringLiteral("0"); // no "-0"
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

QString tooManyRows(int maxRows)
{
    return QStringLiteral("в файле больше %1 строк с данными; разделите его на части")
        .arg(QLocale(QLocale::Russian).toString(maxRows));
}

QString passwordProtected()
{
    return QStringLiteral("книга защищена паролем; снимите защиту и сохраните файл заново");
}

QString dateTime(const QDate& date, const QTime& time)
{
    if (!date.isValid())
        return time.isValid() ? time.toString(QStringLiteral("HH:mm:ss")) : QString();
    QString text = date.toString(QStringLiteral("dd.MM.yyyy"));
    if (time.isValid() && time != QTime(0, 0))
        text += u' ' + time.toString(QStringLiteral("HH:mm:ss"));
    return text;
}

QString serialDateTime(double serial, bool date1904, bool hasDate, bool hasTime)
{
    if (!std::isfinite(serial) || serial < 0 || serial > 2958466) // up to 31.12.9999
        return number(serial);
    double days = std::floor(serial);
    // Rounded to the second, as the suite shows it; 23:59:59.7 makes the next day.
    qint64 seconds = qint64(std::llround((serial - days) * 86400.0));
    if (seconds >= 86400) {
        days += 1;
        seconds -= 86400;
    }
    QDate base = date1904 ? QDate(1904, 1, 1) : QDate(1899, 12, 30);
    // Excel's 1900 system counts a 29 February 1900 that never was: days before it are one off.
    if (!date1904 && days < 61)
        base = base.addDays(1);
    const QDate date = base.addDays(qint64(days));
    const QTime time = QTime(0, 0).addSecs(int(seconds));
    if (!hasDate)
        return time.toString(QStringLiteral("HH:mm:ss"));
    return dateTime(date, hasTime ? time : QTime(0, 0));
}

DateFormat dateFormatOf(std::string_view code)
{
    DateFormat format;
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    if (code.size() == 7) {
        std::string word;
        for (char c : code)
            word += lower(c);
        if (word == "general")
            return format;
    }
    // Only the first section (for positive numbers) counts; quoted and escaped characters are
    // literal text, [..] holds colours, conditions and locales, or elapsed time ([h]).
    bool quoted = false, minutesOrMonths = false;
    for (size_t i = 0; i < code.size() && code[i] != ';'; ++i) {
        const char c = lower(code[i]);
        if (quoted) {
            quoted = c != '"';
        } else if (c == '"') {
            quoted = true;
        } else if (c == '\\' || c == '_' || c == '*') {
            ++i; // the next character is literal, or a fill
        } else if (c == '[') {
            const size_t close = code.find(']', i);
            if (close == std::string_view::npos)
                break;
            const char first = close > i + 1 ? lower(code[i + 1]) : '\0';
            format.time = format.time || first == 'h' || first == 'm' || first == 's';
            i = close;
        } else if (c == 'd' || c == 'y') {
            format.date = true;
        } else if (c == 'h' || c == 's') {
            format.time = true;
        } else if (c == 'm') {
            minutesOrMonths = true;
        } else if (c == 'e' && i + 1 < code.size() && (code[i + 1] == '+' || code[i + 1] == '-')) {
            return {}; // the exponent of 0.00E+00
        }
    }
    // "m" is minutes beside hours or seconds, months otherwise.
    if (minutesOrMonths && !format.time)
        format.date = true;
    return format;
}

DateFormat builtinDateFormat(int id)
{
    if ((id >= 14 && id <= 17) || (id >= 27 && id <= 31) || (id >= 34 && id <= 36) ||
        (id >= 50 && id <= 58))
        return {true, false};
    if (id == 22)
        return {true, true};
    if ((id >= 18 && id <= 21) || (id >= 32 && id <= 33) || (id >= 45 && id <= 47))
        return {false, true};
    return {};
}

} // namespace SheetText
