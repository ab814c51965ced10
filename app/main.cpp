#include "app/programwindows.h"
#include "app/terminationwatcher.h"
#include "app/tformvozaziz.h"
#include "envelopes/envelopebatchexport.h"
#include "platform/batchcommandline.h"
#include "postforms/postformbatchexport.h"

#include <QApplication>
#include <QGuiApplication>
#include <QTextStream>

namespace {

// Envelopes or postal forms straight to a PDF file, for scripts: no window, not even a display.
int runBatch(int argc, char* argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Marvento"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList arguments = QCoreApplication::arguments();
    if (PostFormBatchExport::requested(arguments))
        return PostFormBatchExport::run(arguments, out, err);
    const int result = EnvelopeBatchExport::run(arguments, out, err);
    // A bare --help lists both batch modes.
    if (result == EnvelopeBatchExport::Success &&
        BatchCommandLine::mentions(arguments, {QStringLiteral("--help"), QStringLiteral("-h")}))
        out << Qt::endl << PostFormBatchExport::helpText();
    return result;
}

} // namespace

int main(int argc, char* argv[])
{
    if (EnvelopeBatchExport::requested(argc, argv) || PostFormBatchExport::requested(argc, argv))
        return runBatch(argc, argv);

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Marvento"));
    QApplication::setApplicationDisplayName(QStringLiteral("Marvento"));

    TerminationWatcher termination;
    ProgramWindows windows;
    termination.setMainWindow(windows.FormVozaziz());
    windows.FormVozaziz()->show();
    return QApplication::exec();
}
