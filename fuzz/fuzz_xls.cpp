// libFuzzer entry for the .xls reader: FreeXL reads from a path, so each input is written to
// a file in memory first. Any outcome but a crash, a leak or a sanitizer report is fine.
#include "spreadsheet/sheetdata.h"
#include "spreadsheet/xlssheetreader.h"

#include <QString>

#include <cstdio>
#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const int fd = memfd_create("fuzz.xls", 0);
    if (fd < 0)
        return 0;
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != ssize_t(size))
        return 0;
    static const QString path = QStringLiteral("/proc/self/fd/%1").arg(fd);
    ReadLimits limits;
    limits.maxRows = 20000;
    SheetData sheet;
    QString error;
    XlsSheetReader::read(path, limits, &sheet, &error);
    return 0;
}
