#include "spreadsheet/isolatedsheetreader.h"

#include "spreadsheet/sheetdata.h"
#include "spreadsheet/sheetstream.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>

namespace {

QString& programPath()
{
    static QString path;
    return path;
}

int& timeLimit()
{
    static int milliseconds = 120 * 1000;
    return milliseconds;
}

// No honest sheet within the limits comes near this; a program sending more is stopped.
constexpr qsizetype kMaxAnswerBytes = 256LL * 1024 * 1024;

const QString kFailed = QStringLiteral("книга повреждена и не может быть прочитана");

// The reader unpacks a workbook into some megabytes of fresh memory; in pages of 4 KB each
// first touch costs a fault, which on a virtual machine is much of its time. glibc's
// allocator asks for large pages when told so through its tunables, read at start-up.
QProcessEnvironment readerEnvironment()
{
    static const QString kLargePages = QStringLiteral("glibc.malloc.hugetlb=1");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString tunables = environment.value(QStringLiteral("GLIBC_TUNABLES"));
    if (!tunables.contains(QLatin1String("glibc.malloc.hugetlb")))
        environment.insert(QStringLiteral("GLIBC_TUNABLES"),
                           tunables.isEmpty() ? kLargePages : tunables + u':' + kLargePages);
    return environment;
}

void stop(QProcess& process)
{
    process.kill();
    process.waitForFinished(5000);
}

} // namespace

QString IsolatedSheetReader::program()
{
    if (!programPath().isEmpty())
        return programPath();
    return QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(kProgramName));
}

void IsolatedSheetReader::setProgram(const QString& path)
{
    programPath() = path;
}

void IsolatedSheetReader::setTimeLimit(int milliseconds)
{
    timeLimit() = milliseconds;
}

bool IsolatedSheetReader::read(const QString& fileName, const ReadLimits& limits, SheetData* sheet,
                               QString* reason, const std::function<void()>& whileWaiting,
                               SheetFeed* feed)
{
    // Rows sent ahead of a failure are not part of any sheet.
    if (readSent(fileName, limits, sheet, reason, whileWaiting, feed))
        return true;
    sheet->clear();
    return false;
}

bool IsolatedSheetReader::readSent(const QString& fileName, const ReadLimits& limits,
                                   SheetData* sheet, QString* reason,
                                   const std::function<void()>& whileWaiting, SheetFeed* feed)
{
    sheet->clear();
    const QString path = program();
    if (!QFileInfo(path).isExecutable()) {
        *reason = QStringLiteral("не найдена программа чтения таблиц «%1»; переустановите "
                                 "программу")
                      .arg(QDir::toNativeSeparators(path));
        return false;
    }
    QProcess process;
    process.setProgram(path);
    process.setArguments({fileName, QString::number(limits.columns),
                          QString::number(limits.maxCellChars), QString::number(limits.maxRows),
                          QString::number(limits.maxFileBytes),
                          QString::number(limits.maxUnpackedBytes)});
    process.setProcessEnvironment(readerEnvironment());
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(30000)) {
        *reason = QStringLiteral("программа чтения таблиц «%1» не запускается: %2")
                      .arg(QDir::toNativeSeparators(path), process.errorString());
        stop(process);
        return false;
    }

    const QDeadlineTimer deadline(timeLimit());
    QElapsedTimer sinceHook;
    sinceHook.start();
    // Each part of the answer is decoded as it comes; a malformed one is reported once the
    // program has ended, as any answer it spoilt.
    SheetStreamDecoder answer(limits, sheet, feed);
    qsizetype received = 0;
    const auto take = [&] {
        const QByteArray bytes = process.readAllStandardOutput();
        received += bytes.size();
        answer.add(bytes);
    };
    while (true) {
        take();
        if (received > kMaxAnswerBytes) {
            stop(process);
            *reason = QStringLiteral("в книге слишком много данных");
            return false;
        }
        if (process.state() == QProcess::NotRunning)
            break;
        if (deadline.hasExpired()) {
            stop(process);
            *reason = kFailed + QStringLiteral(": её чтение заняло слишком много времени");
            return false;
        }
        const qint64 wait = std::clamp<qint64>(deadline.remainingTime(), 1, 100);
        if (!process.waitForReadyRead(int(wait)))
            process.waitForFinished(0); // notices an end without output
        if (whileWaiting && process.state() != QProcess::NotRunning && sinceHook.elapsed() >= 100) {
            whileWaiting();
            sinceHook.restart();
        }
    }
    take();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *reason = kFailed + QStringLiteral(": её чтение завершилось аварийно");
        return false;
    }
    QString text;
    switch (answer.finish(&text)) {
    case SheetStream::Outcome::Read:
        return true;
    case SheetStream::Outcome::Refused:
        *reason = text;
        return false;
    case SheetStream::Outcome::Garbled:
        break;
    }
    *reason = kFailed + QStringLiteral(": программа чтения таблиц вернула неверный ответ");
    return false;
}
