#pragma once

#include <QString>
#include <stdexcept>

// The data layer's own error: the command that set it off stops, and the window that ran
// the command shows message() in the standard error box.
class DataError : public std::runtime_error
{
public:
    explicit DataError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};
