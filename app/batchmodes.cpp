/*
 * Hands one parsed command line to the module that carries out its mode, passing each the base
 * folder and the streams it needs. The window mode names no batch task, so it ends as a usage
 * error. The string overload parses first and reports a parse failure itself. needsFonts and
 * installationFolder let the caller choose the kind of application object and the folder before
 * run is called.
 */
#include "app/batchmodes.h"

#include "app/serverbatch.h"
#include "envelopes/envelopebatchexport.h"
#include "exchange/exchangebatch.h"
#include "paradox/paradoxbatch.h"
#include "postforms/postformbatchexport.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>

int BatchModes::run(const ProgramCommandLine& commandLine, const QString& baseFolder,
                    QTextStream& out, QTextStream& err)
{
    using Mode = ProgramCommandLine::Mode;
    // Each batch case returns its module's exit code unchanged; only Window leaves the switch and
    // reaches the usage error below.
    switch (commandLine.mode()) {
    case Mode::Help:
        out << ProgramCommandLine::helpText();
        out.flush();
        return ProgramCommandLine::Success;
    case Mode::Version:
        out << ProgramCommandLine::versionText();
        out.flush();
        return ProgramCommandLine::Success;
    case Mode::Envelopes:
        // The four fields go in this order: mode value (the envelope type), template name, output
        // file, base folder.
        return EnvelopeBatchExport::run(
            {commandLine.modeValue(), commandLine.templateName(), commandLine.output(), baseFolder},
            err);
    case Mode::Form:
        return PostFormBatchExport::run(commandLine.modeValue(), commandLine.output(), baseFolder,
                                        err);
    case Mode::Import:
        return ExchangeBatch::importFile(commandLine.modeValue(), baseFolder, out, err);
    case Mode::Export:
        return ExchangeBatch::exportFile(commandLine.modeValue(), baseFolder, out, err);
    case Mode::ConvertParadox:
        return ParadoxBatch::run(commandLine.modeValue(), commandLine.replace(), baseFolder, out,
                                 err);
    case Mode::ServerInit:
        return ServerBatch::init(baseFolder, out, err);
    case Mode::CopyToServer:
        return ServerBatch::copy(baseFolder, out, err);
    case Mode::Window:
        break;
    }
    err << QStringLiteral("Не указан режим; список параметров: Vozaziz --help.") << Qt::endl;
    return ProgramCommandLine::UsageError;
}

int BatchModes::run(const QStringList& arguments, const QString& baseFolder, QTextStream& out,
                    QTextStream& err)
{
    ProgramCommandLine commandLine;
    if (!commandLine.parse(arguments)) {
        err << commandLine.error() << Qt::endl;
        return ProgramCommandLine::UsageError;
    }
    return run(commandLine, baseFolder, out, err);
}

bool BatchModes::needsFonts(ProgramCommandLine::Mode mode)
{
    // Only these two modes write PDF files and need fonts, so runBatch gives only them a
    // QGuiApplication; every other mode runs on a bare QCoreApplication.
    return mode == ProgramCommandLine::Mode::Envelopes || mode == ProgramCommandLine::Mode::Form;
}

QString BatchModes::installationFolder()
{
    const QString own = QCoreApplication::applicationDirPath();
    // Example: a program in /opt/x/bin with a db folder beside it returns /opt/x/bin; without that
    // folder, the folder the process was started in.
    if (QDir(own).exists(QStringLiteral("db")))
        return own;
    return QDir::currentPath();
}
