#include "app/applicationsetup.h"
#include "app/batchmodes.h"
#include "app/programwindows.h"
#include "app/startguard.h"
#include "app/terminationwatcher.h"
#include "app/tformvozaziz.h"
#include "data/database.h"
#include "data/datafolderlock.h"
#include "platform/prompter.h"
#include "platform/userdatafolder.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QTextStream>

#include <memory>

namespace {

QString databaseFolder(const QString& baseFolder)
{
    return QDir(baseFolder.trimmed()).filePath(QStringLiteral("db"));
}

// A packaged program works in the user's own data folder, made on its first start; any other
// works where it works today. False, with the reason in error, when that folder cannot be made.
bool chooseBaseFolder(const QString& ownChoice, QString* folder, QString* error)
{
    const UserDataFolder userData = UserDataFolder::forThisProgram();
    if (!userData.isPackaged()) {
        *folder = ownChoice;
        return true;
    }
    if (!userData.prepare(error))
        return false;
    *folder = userData.path();
    return true;
}

// One batch mode, for scripts: no window, not even a display.
int runBatch(int argc, char* argv[], const ProgramCommandLine& commandLine)
{
    std::unique_ptr<QCoreApplication> app;
    if (BatchModes::needsFonts(commandLine.mode())) {
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("Marvento"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    QString baseFolder;
    QString error;
    if (!chooseBaseFolder(BatchModes::installationFolder(), &baseFolder, &error)) {
        err << error << Qt::endl;
        return ProgramCommandLine::Failed;
    }
    // Batch runs keep to the same rule as the window: one program per data folder.
    DataFolderLock lock(databaseFolder(baseFolder));
    if (lock.acquire() == DataFolderLock::Result::HeldByAnother) {
        err << lock.refusal() << Qt::endl;
        return ProgramCommandLine::Failed;
    }
    return BatchModes::run(commandLine, baseFolder, out, err);
}

} // namespace

int main(int argc, char* argv[])
{
    ApplicationSetup::useRussianLocale();
    ProgramCommandLine commandLine;
    if (!commandLine.parse(ProgramCommandLine::arguments(argc, argv))) {
        QTextStream(stderr) << commandLine.error() << Qt::endl;
        return ProgramCommandLine::UsageError;
    }
    switch (commandLine.mode()) {
    case ProgramCommandLine::Mode::Window:
        break;
    case ProgramCommandLine::Mode::Help:
    case ProgramCommandLine::Mode::Version: {
        QTextStream out(stdout);
        QTextStream err(stderr);
        return BatchModes::run(commandLine, QString(), out, err);
    }
    default:
        return runBatch(argc, argv, commandLine);
    }

    QApplication app(argc, argv);
    ApplicationSetup::apply(app);

    // The windows take the current folder for the base folder, as Start leaves it.
    QString baseFolder;
    QString error;
    if (!chooseBaseFolder(QDir::currentPath(), &baseFolder, &error)) {
        Prompter::instance().error(nullptr, error);
        return EXIT_FAILURE;
    }
    QDir::setCurrent(baseFolder); // just made or checked, so it is there

    // First, so that a server that cannot be used ends the start with nothing touched.
    Database database;
    if (!openDatabaseOrEnd(QDir::currentPath(), nullptr, &database))
        return EXIT_FAILURE;
    DataFolderLock lock(databaseFolder(QDir::currentPath()));
    if (!lockDataFolderOrRefuse(lock, nullptr))
        return EXIT_FAILURE;
    // On a server the office's shared tables are filled once, by --convert-paradox or
    // --copy-to-server; old tables in this seat's folder are not the office's, and are left.
    if (database.engine() == Database::Engine::TableFiles &&
        !convertParadoxOrEnd(databaseFolder(QDir::currentPath()), nullptr))
        return EXIT_FAILURE;

    TerminationWatcher termination;
    ProgramWindows windows(database);
    termination.setMainWindow(windows.FormVozaziz());
    windows.FormVozaziz()->show();
    return QApplication::exec();
}
