#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The command line of a batch run: options that take a value, given as "--name value" or
// "--name=value" (a later one replaces an earlier one), and "--help" or "-h".
class BatchCommandLine
{
public:
    explicit BatchCommandLine(QStringList valueOptions) : m_options(std::move(valueOptions)) {}

    // arguments as QCoreApplication::arguments() gives them (program name first). False, with
    // a one-line message in Russian, on an unknown option or an option without its value.
    bool parse(const QStringList& arguments, QString* error);

    QString value(const QString& option) const { return m_values.value(option); }
    bool helpRequested() const { return m_help; }

    // True when an argument names one of the options, with or without "=value".
    static bool mentions(const QStringList& arguments, const QStringList& options);
    static QStringList arguments(int argc, char** argv);
    static bool isHelp(const QString& argument);

private:
    QStringList m_options;
    QHash<QString, QString> m_values;
    bool m_help = false;
};
