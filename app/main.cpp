#include "app/applicationsetup.h"
#include "app/programwindows.h"
#include "app/startguard.h"
#include "app/terminationwatcher.h"
#include "app/tformvozaziz.h"
#include "data/datafolderlock.h"
#include "envelopes/envelopebatchexport.h"
#include "exchange/exchangebatch.h"
#include "platform/batchcommandline.h"
#include "postforms/postformbatchexport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QTextStream>

namespace {

QString databaseFolder()
{
    return QDir(QDir::currentPath().trimmed()).filePath(QStringLiteral("db"));
}

// Envelopes or postal forms straight to a PDF file, for scripts: no window, not even a display.
int runBatch(int argc, char* argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Marvento"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    // Batch runs keep to the same rule as the window: one program per data folder.
    DataFolderLock lock(databaseFolder());
    if (lock.acquire() == DataFolderLock::Result::HeldByAnother) {
        err << lock.refusal() << Qt::endl;
        return EnvelopeBatchExport::Failed;
    }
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

// Recipients imported from or exported to a spreadsheet file, for scripts: no window.
int runExchangeBatch(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Marvento"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    // An import writes the tables: the same one-program rule as the window.
    DataFolderLock lock(databaseFolder());
    if (lock.acquire() == DataFolderLock::Result::HeldByAnother) {
        err << lock.refusal() << Qt::endl;
        return EXIT_FAILURE;
    }
    return ExchangeBatch::run(QCoreApplication::arguments(), out, err);
}

} // namespace

int main(int argc, char* argv[])
{
    ApplicationSetup::useRussianLocale();
    if (ExchangeBatch::requested(argc, argv))
        return runExchangeBatch(argc, argv);
    if (EnvelopeBatchExport::requested(argc, argv) || PostFormBatchExport::requested(argc, argv))
        return runBatch(argc, argv);

    QApplication app(argc, argv);
    ApplicationSetup::apply(app);

    DataFolderLock lock(databaseFolder());
    if (!lockDataFolderOrRefuse(lock, nullptr))
        return EXIT_FAILURE;

    TerminationWatcher termination;
    ProgramWindows windows;
    termination.setMainWindow(windows.FormVozaziz());
    windows.FormVozaziz()->show();
    return QApplication::exec();
}
