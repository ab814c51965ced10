/*
 * Reads a spreadsheet file into a SheetData, choosing the reader by content first and by name
 * last. readReason checks existence and size and reads at most maxFileBytes + 1 bytes. It then
 * sends a ZIP package to OrcusSheetReader, a file beginning with kCompoundFile to XlsSheetReader,
 * and only otherwise a .csv or .txt name to CsvSheetReader. read wraps any failure in a message
 * with the native file name and clears the sheet.
 */
#include "platform/spreadsheet/spreadsheetreader.h"

#include "platform/spreadsheet/csvsheetreader.h"
#include "platform/spreadsheet/orcussheetreader.h"
#include "platform/spreadsheet/sheetdata.h"
#include "platform/spreadsheet/xlssheetreader.h"
#include "platform/spreadsheet/zippackage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QByteArray kCompoundFile = QByteArrayLiteral("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");

bool readReason(const QString& fileName, SheetData* sheet, const ReadLimits& limits,
                QString* reason)
{
    const QFileInfo info(fileName);
    if (!info.exists() || !info.isFile()) {
        *reason = QStringLiteral("файл не найден");
        return false;
    }
    // Checked before reading, so an oversized file is never loaded; the size is reported in whole
    // megabytes, rounded down.
    if (info.size() > limits.maxFileBytes) {
        *reason = QStringLiteral("файл слишком велик (%1 МБ)").arg(info.size() / (1024 * 1024));
        return false;
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        *reason = QStringLiteral("файл не открывается: %1").arg(file.errorString());
        return false;
    }
    // Bounded even if the file has grown since the size check.
    const QByteArray bytes = file.read(limits.maxFileBytes + 1);
    file.close();

    if (ZipPackage::isZip(bytes)) {
        ZipPackage::Kind kind = ZipPackage::Kind::Other;
        if (!ZipPackage::inspect(bytes, limits, &kind, reason))
            return false;
        if (kind == ZipPackage::Kind::Other) {
            *reason = QStringLiteral("это архив, но не книга Excel или OpenDocument");
            return false;
        }
        // The kind found by inspect chooses the format; the file's suffix is not consulted.
        return OrcusSheetReader::read(bytes,
                                      kind == ZipPackage::Kind::Xlsx
                                          ? OrcusSheetReader::Format::Xlsx
                                          : OrcusSheetReader::Format::Ods,
                                      limits, sheet, reason);
    }
    if (bytes.startsWith(kCompoundFile)) {
        // A password-protected .xlsx is a compound file around an encrypted package.
        if (bytes.contains(QByteArray::fromRawData("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0", 20))) {
            *reason =
                QStringLiteral("книга защищена паролем; снимите защиту и сохраните файл заново");
            return false;
        }
        // This reader opens the file by name again instead of using bytes.
        return XlsSheetReader::read(fileName, limits, sheet, reason);
    }
    // Suffixes are consulted only for text files. For example, a file named .xlsx that holds plain
    // text falls through to the refusal below.
    const QString suffix = info.suffix().toLower();
    if (suffix == QStringLiteral("csv") || suffix == QStringLiteral("txt"))
        return CsvSheetReader::read(bytes, limits, sheet, reason);
    *reason = QStringLiteral("файл не является таблицей (.xlsx, .xls, .ods или .csv)");
    return false;
}

} // namespace

bool SpreadsheetReader::read(const QString& fileName, SheetData* sheet, QString* error,
                             const ReadLimits& limits)
{
    QString reason;
    if (readReason(fileName, sheet, limits, &reason))
        return true;
    // Cleared here whichever reader failed, so the caller never sees partial cells.
    sheet->clear();
    *error = QStringLiteral("Файл «%1»: %2.").arg(QDir::toNativeSeparators(fileName), reason);
    return false;
}
