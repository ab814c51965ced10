/*
 * Runs the Paradox reader program as a child process on one table file, collects everything it
 * writes to standard output under a time limit and a size cap, and decodes that answer into a
 * ParadoxTable with ParadoxStream. The reader's path and the time limit are process-wide settings
 * held in function-local statics, so setProgram and setTimeLimit affect every later read.
 */
#include "paradox/isolatedparadoxreader.h"

#include "paradox/paradoxstream.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace {

QString& programPath()
{
    static QString path;
    return path;
}

int& timeLimit()
{
    // Two minutes by default, counted from the moment the child has started.
    static int milliseconds = 120 * 1000;
    return milliseconds;
}

// Far above what the largest table the limits allow encodes to.
constexpr qsizetype kMaxAnswerBytes = 1LL << 30;

} // namespace

QString IsolatedParadoxReader::program()
{
    // An empty override means the program installed beside the running executable.
    if (!programPath().isEmpty())
        return programPath();
    return QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(kProgramName));
}

void IsolatedParadoxReader::setProgram(const QString& path)
{
    programPath() = path;
}

void IsolatedParadoxReader::setTimeLimit(int milliseconds)
{
    timeLimit() = milliseconds;
}

bool IsolatedParadoxReader::read(const QString& path, ParadoxTable* table, QString* reason)
{
    *table = ParadoxTable();
    const QString reader = program();
    // Checked before starting, so a missing install gets its own message instead of a start
    // failure.
    if (!QFileInfo(reader).isExecutable()) {
        *reason = QStringLiteral("не найдена программа чтения таблиц Paradox «%1»; "
                                 "переустановите программу")
                      .arg(QDir::toNativeSeparators(reader));
        return false;
    }
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    // The child gets no input and its error output is discarded, so only its standard output is
    // read back.
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(reader, {path}, QIODevice::ReadOnly);
    if (!process.waitForStarted(30000)) {
        *reason = QStringLiteral("программа чтения таблиц Paradox не запускается: %1")
                      .arg(process.errorString());
        return false;
    }
    const QDeadlineTimer deadline(timeLimit());
    QByteArray answer;
    QString fault;
    // Each pass drains the pipe before looking at the state, so output written just before exit is
    // kept, and the size cap is checked first so it holds even while data keeps arriving.
    while (fault.isEmpty()) {
        answer += process.readAllStandardOutput();
        if (answer.size() > kMaxAnswerBytes)
            fault = QStringLiteral("программа чтения вернула слишком много данных");
        else if (process.state() == QProcess::NotRunning)
            break;
        else if (deadline.hasExpired())
            fault = QStringLiteral("чтение заняло слишком много времени");
        else if (!process.waitForReadyRead(100))
            process.waitForFinished(0); // notices an end without output
    }
    if (!fault.isEmpty()) {
        // A faulty child is killed and then given up to five seconds to be reaped.
        process.kill();
        process.waitForFinished(5000);
        *reason = fault;
        return false;
    }
    // Picks up what arrived between the last pass and the end of the child.
    answer += process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *reason = QStringLiteral("файл повреждён: его чтение завершилось аварийно");
        return false;
    }
    QString text;
    // Refused carries the decoder's own reason; Garbled falls through to the generic
    // damaged-answer message.
    switch (ParadoxStream::decode(answer, ParadoxLimits(), table, &text)) {
    case ParadoxStream::Outcome::Read:
        return true;
    case ParadoxStream::Outcome::Refused:
        *reason = text;
        return false;
    case ParadoxStream::Outcome::Garbled:
        break;
    }
    *reason = QStringLiteral("файл повреждён: программа чтения вернула неверный ответ");
    return false;
}
