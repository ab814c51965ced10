#include "spreadsheet/spreadsheetreader.h"

#include "spreadsheet/csvsheetreader.h"
#include "spreadsheet/isolatedsheetreader.h"
#include "spreadsheet/sheetdata.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// A zip package (.xlsx, .ods) or a compound file (.xls, an encrypted .xlsx).
bool isWorkbook(const QByteArray& head)
{
    return head.startsWith(QByteArrayLiteral("PK\x03\x04")) ||
           head.startsWith(QByteArrayLiteral("PK\x05\x06")) ||
           head.startsWith(QByteArrayLiteral("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"));
}

bool readReason(const QString& fileName, SheetData* sheet, ReadLimits limits,
                const std::function<void()>& whileWaiting, SheetFeed* feed, QString* reason)
{
    // The sheet the caller made says how many columns it keeps.
    limits.columns = sheet->columns();
    const QFileInfo info(fileName);
    if (!info.exists() || !info.isFile()) {
        *reason = QStringLiteral("файл не найден");
        return false;
    }
    if (info.size() > limits.maxFileBytes) {
        *reason = QStringLiteral("файл слишком велик (%1 МБ)").arg(info.size() / (1024 * 1024));
        return false;
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        *reason = QStringLiteral("файл не открывается: %1").arg(file.errorString());
        return false;
    }
    if (isWorkbook(file.peek(8))) {
        file.close();
        return IsolatedSheetReader::read(info.absoluteFilePath(), limits, sheet, reason,
                                         whileWaiting, feed);
    }
    const QString suffix = info.suffix().toLower();
    if (suffix == QStringLiteral("csv") || suffix == QStringLiteral("txt"))
        return CsvSheetReader::read(file.read(limits.maxFileBytes + 1), limits, sheet, reason);
    *reason = QStringLiteral("файл не является таблицей (.xlsx, .xls, .ods или .csv)");
    return false;
}

} // namespace

bool SpreadsheetReader::read(const QString& fileName, SheetData* sheet, QString* error,
                             const ReadLimits& limits, const std::function<void()>& whileWaiting,
                             SheetFeed* feed)
{
    QString reason;
    if (readReason(fileName, sheet, limits, whileWaiting, feed, &reason))
        return true;
    sheet->clear();
    *error = QStringLiteral("Файл «%1»: %2.").arg(QDir::toNativeSeparators(fileName), reason);
    return false;
}
