#include "app/programwindows.h"
#include "app/terminationwatcher.h"
#include "app/tformvozaziz.h"
#include "envelopes/envelopebatchexport.h"
#include "exchange/exchangebatch.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QTextStream>

namespace {

// Envelopes straight to a PDF file, for scripts: no window, not even a display.
int runBatch(int argc, char* argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Marvento"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    return EnvelopeBatchExport::run(QCoreApplication::arguments(), out, err);
}

// Recipients imported from or exported to a spreadsheet file, for scripts: no window.
int runExchangeBatch(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Marvento"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    return ExchangeBatch::run(QCoreApplication::arguments(), out, err);
}

} // namespace

int main(int argc, char* argv[])
{
    if (ExchangeBatch::requested(argc, argv))
        return runExchangeBatch(argc, argv);
    if (EnvelopeBatchExport::requested(argc, argv))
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
