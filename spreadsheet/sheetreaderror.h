#pragma once

#include <QDate>
#include <QString>
#include <QTime>

#include <stdexcept>
#include <string_view>

// A reader's refusal of a file, in Russian, raised from inside a parser's callbacks and
// turned into the reader's error text.
class SheetReadError : public std::runtime_error
{
public:
    explicit SheetReadError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

namespace SheetText {
// A number's plain decimal form: no exponent, no group separators, shortest exact digits.
QString number(double value);
// Too many rows: the same words for every format.
QString tooManyRows(int maxRows);
// A workbook saved with a password: the same words for every format.
QString passwordProtected();

// A date cell as a Russian office suite shows it: "15.03.2024", with " 10:30:00" when it
// holds a time of day too; a time alone reads "10:30:00". Empty for an invalid date.
QString dateTime(const QDate& date, const QTime& time);
// What a number shown in a date or time format reads as: `serial` counts days from the
// workbook's base date (1899-12-30, or 1904-01-01 for books that use the 1904 system).
QString serialDateTime(double serial, bool date1904, bool hasDate, bool hasTime);

// What a number format shows, as far as the import cares: a date, a time of day, or a plain
// number. `code` is the format's text (Excel's syntax); built-in formats go by their number.
struct DateFormat
{
    bool date = false;
    bool time = false;
    bool any() const { return date || time; }
};
DateFormat dateFormatOf(std::string_view code);
DateFormat builtinDateFormat(int id);
} // namespace SheetText
