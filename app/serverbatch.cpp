/*
 * Runs the two server batch modes. Both first pass reachServer, which reads marvento.ini in the
 * base folder, requires the postgresql engine and logs in. After that they either create the
 * program's tables or copy the db folder's table files. Each writes its outcome to out, or one
 * failure line to err, and returns a ProgramCommandLine exit code.
 */
#include "app/serverbatch.h"

#include "app/programcommandline.h"
#include "data/database.h"
#include "data/databasesettings.h"
#include "data/dataerror.h"
#include "data/pgsession.h"
#include "data/servercopy.h"
#include "data/serverschema.h"

#include <QDir>
#include <QTextStream>

namespace {

// The server of the installation's setting, reached and logged in; false with the reason on
// err when there is none or it cannot be used.
bool reachServer(const QString& baseFolder, Database* server, QTextStream& err)
{
    const QDir base(baseFolder);
    QString problem;
    const DatabaseSettings settings =
        DatabaseSettings::read(base.filePath(QStringLiteral("marvento.ini")), &problem);
    // A readable file naming another engine becomes a problem here; when reading fails, the
    // reader's own message is kept.
    if (problem.isEmpty() && settings.engine != DatabaseSettings::Engine::PostgreSql)
        problem = QStringLiteral("В файле %1 не указан сервер: нужен раздел [database] с "
                                 "engine=postgresql, name и при необходимости host, port, user.")
                      .arg(QDir::toNativeSeparators(base.filePath(QStringLiteral("marvento.ini"))));
    if (problem.isEmpty())
        *server = Database::reach(settings, base.filePath(QStringLiteral("db")), &problem);
    // Success is judged only by an empty problem, not by the Database returned.
    if (problem.isEmpty())
        return true;
    err << problem << Qt::endl;
    return false;
}

} // namespace

namespace ServerBatch {

int init(const QString& baseFolder, QTextStream& out, QTextStream& err)
{
    Database server;
    if (!reachServer(baseFolder, &server, err))
        return ProgramCommandLine::Failed;
    try {
        // Any DataError from schema creation becomes one line on err and exit code Failed (1).
        ServerSchema::create(*server.session());
    } catch (const DataError& e) {
        err << e.message() << Qt::endl;
        return ProgramCommandLine::Failed;
    }
    out << QStringLiteral("Таблицы программы созданы (%1).").arg(server.session()->where())
        << Qt::endl;
    return ProgramCommandLine::Success;
}

int copy(const QString& baseFolder, QTextStream& out, QTextStream& err)
{
    Database server;
    if (!reachServer(baseFolder, &server, err))
        return ProgramCommandLine::Failed;
    // A file-based Database on the server's folder supplies the source tables; a missing folder
    // fails before anything is written.
    const Database files(server.folder());
    if (!QDir(files.folder()).exists()) {
        err << QStringLiteral("Нет папки таблиц %1: копировать нечего.")
                   .arg(QDir::toNativeSeparators(files.folder()))
            << Qt::endl;
        return ProgramCommandLine::Failed;
    }
    QList<QPair<QString, int>> counts;
    try {
        counts = ServerCopy::copy(files, *server.session(), server.settings().seat);
    } catch (const DataError& e) {
        // The DataError message is printed followed by the note that nothing was copied.
        err << e.message() << QStringLiteral(" Ничего не скопировано.") << Qt::endl;
        return ProgramCommandLine::Failed;
    }
    out << QStringLiteral("Скопировано в %1:").arg(server.session()->where()) << Qt::endl;
    // One line per table in the order ServerCopy returned: a pair for table x with 120 rows prints
    // "x: записей 120".
    for (const auto& [table, rows] : std::as_const(counts))
        out << QStringLiteral("%1: записей %2").arg(table).arg(rows) << Qt::endl;
    return ProgramCommandLine::Success;
}

} // namespace ServerBatch
