/*
 * Parses batch-mode arguments into a map from each registered option to its last value. An option
 * is accepted as "--name=value" or as "--name" followed by the next argument. Help is noted
 * wherever "--help" or "-h" appears. Index 0, the program name, is skipped.
 */
#include "platform/batchcommandline.h"

bool BatchCommandLine::isHelp(const QString& argument)
{
    return argument == QStringLiteral("--help") || argument == QStringLiteral("-h");
}

bool BatchCommandLine::parse(const QStringList& arguments, QString* error)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        QString argument = arguments[i];
        QString value;
        bool hasValue = false;
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        // Only an argument that starts with "--" is split, and only at its first '=', so
        // "--out=a=b" gives option "--out" and value "a=b".
        if (argument.startsWith(QStringLiteral("--")) && equals > 0) {
            value = argument.mid(equals + 1);
            argument = argument.left(equals);
            hasValue = true;
        }
        if (isHelp(argument)) {
            m_help = true;
            continue;
        }
        // An unknown option stops the parse at once, and the message quotes the argument as it was
        // typed.
        if (!m_options.contains(argument)) {
            *error = QStringLiteral("Неизвестный параметр «%1»; список параметров: --help.")
                         .arg(arguments[i]);
            return false;
        }
        if (!hasValue) {
            if (i + 1 >= arguments.size()) {
                *error = QStringLiteral("После параметра %1 нужно указать значение.").arg(argument);
                return false;
            }
            // The next argument is taken as the value even when it starts with "--".
            value = arguments[++i];
        }
        m_values.insert(argument, value);
    }
    return true;
}

bool BatchCommandLine::mentions(const QStringList& arguments, const QStringList& options)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        // section() drops any "=value", so "--out=x" matches "--out" in options.
        if (options.contains(arguments[i].section(QLatin1Char('='), 0, 0)))
            return true;
    }
    return false;
}

QStringList BatchCommandLine::arguments(int argc, char** argv)
{
    QStringList result;
    for (int i = 0; i < argc; ++i)
        result.append(QString::fromLocal8Bit(argv[i]));
    return result;
}
