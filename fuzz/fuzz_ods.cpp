// libFuzzer entry: one input is one file's bytes; any outcome but a crash, a leak or a
// sanitizer report is fine.
#include "spreadsheet/odssheetreader.h"
#include "spreadsheet/sheetdata.h"

#include <QByteArray>
#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    ReadLimits limits;
    limits.maxRows = 20000; // keeps each run short; the bound itself is what is tested
    SheetData sheet;
    QString error;
    OdsSheetReader::read(bytes, limits, &sheet, &error);
    return 0;
}
