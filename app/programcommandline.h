#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

// The program's one command line: every batch mode, its values, --help and --version, parsed by
// one QCommandLineParser. Decides what the program is asked to do; running it is BatchRun's job.
class ProgramCommandLine
{
public:
    enum ExitCode
    {
        Success = 0,
        Failed = 1,
        UsageError = 2
    };

    enum class Mode
    {
        Window,
        Help,
        Version,
        Envelopes,
        Form,
        Import,
        Export,
        ConvertParadox,
        ServerInit,
        CopyToServer
    };

    ProgramCommandLine();

    // arguments as QCoreApplication::arguments() gives them (program name first). False, with
    // a one-line message in Russian, on an unknown option, an option without its value, an
    // option that does not belong to the mode, or more than one mode.
    bool parse(const QStringList& arguments);
    QString error() const { return m_error; }

    Mode mode() const { return m_mode; }
    // The value of the mode's own option: envelope type, form number or file.
    QString modeValue() const { return m_modeValue; }
    QString output() const { return m_parser.value(QStringLiteral("output")); }
    QString templateName() const { return m_parser.value(QStringLiteral("template")); }
    bool replace() const { return m_parser.isSet(QStringLiteral("replace")); }

    static QString helpText();
    static QString versionText();
    static QStringList arguments(int argc, char** argv);

private:
    bool fail(const QString& message);
    QString unknownOption(const QStringList& arguments) const;
    QString missingValue(const QStringList& arguments) const;

    QCommandLineParser m_parser;
    Mode m_mode = Mode::Window;
    QString m_modeValue;
    QString m_error;
};
