#pragma once

#include <QString>

#include <stdexcept>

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
} // namespace SheetText
