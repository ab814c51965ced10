#include "spreadsheet/workbookreader.h"

#include "spreadsheet/odssheetreader.h"
#include "spreadsheet/orcussheetreader.h"
#include "spreadsheet/sheetdata.h"
#include "spreadsheet/sheetreaderror.h"
#include "spreadsheet/xlssheetreader.h"
#include "spreadsheet/zippackage.h"

#include <QFile>

namespace {

const QByteArray kCompoundFile = QByteArrayLiteral("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1");

} // namespace

bool WorkbookReader::read(const QString& fileName, const ReadLimits& limits, SheetData* sheet,
                          QString* reason)
{
    sheet->clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        *reason = QStringLiteral("файл не открывается: %1").arg(file.errorString());
        return false;
    }
    if (file.size() > limits.maxFileBytes) {
        *reason = QStringLiteral("файл слишком велик (%1 МБ)").arg(file.size() / (1024 * 1024));
        return false;
    }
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
        if (kind == ZipPackage::Kind::Ods)
            return OdsSheetReader::read(bytes, limits, sheet, reason);
        return OrcusSheetReader::read(bytes, limits, sheet, reason);
    }
    if (bytes.startsWith(kCompoundFile)) {
        // A password-protected .xlsx is a compound file around an encrypted package.
        if (bytes.contains(QByteArray::fromRawData("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0", 20))) {
            *reason = SheetText::passwordProtected();
            return false;
        }
        return XlsSheetReader::read(fileName, limits, sheet, reason);
    }
    *reason = QStringLiteral("файл не является таблицей (.xlsx, .xls, .ods или .csv)");
    return false;
}
