// The reader program: reads one binary workbook and writes the outcome to its standard
// output (SheetStream). It runs with bounded memory, processor time and files, so that a
// crafted workbook can at worst end this process, never the user's window.
#include "spreadsheet/sheetdata.h"
#include "spreadsheet/sheetstream.h"
#include "spreadsheet/workbookreader.h"

#include "platform/readerprocess.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

bool number(const char* text, long long low, long long high, long long* value)
{
    char* end = nullptr;
    errno = 0;
    *value = std::strtoll(text, &end, 10);
    return errno == 0 && end != text && *end == '\0' && *value >= low && *value <= high;
}

} // namespace

int main(int argc, char** argv)
{
    ReaderProcess::limitResources();
    long long values[5] = {};
    const long long high[5] = {1000, 1000000, 10000000, 1LL << 40, 1LL << 40};
    bool ok = argc == 7;
    for (int i = 0; ok && i < 5; ++i)
        ok = number(argv[i + 2], 1, high[i], &values[i]);
    if (!ok) {
        std::fprintf(stderr,
                     "usage: %s WORKBOOK COLUMNS CELL-CHARS ROWS FILE-BYTES "
                     "UNPACKED-BYTES\n",
                     argc > 0 ? argv[0] : "sheetreader");
        return 2;
    }
    ReadLimits limits;
    limits.columns = int(values[0]);
    limits.maxCellChars = int(values[1]);
    limits.maxRows = int(values[2]);
    limits.maxFileBytes = values[3];
    limits.maxUnpackedBytes = values[4];

    SheetData sheet(limits.columns);
    // Rows go out as they are read, so that the program can store them meanwhile.
    SheetStreamWriter answer(
        sheet, [](const QByteArray& bytes) { return ReaderProcess::writeAll(bytes); });
    bool sent = false;
    try {
        QString reason;
        sent = WorkbookReader::read(QFile::decodeName(argv[1]), limits, &sheet, &reason)
                   ? answer.finish()
                   : answer.refuse(reason);
    } catch (const std::bad_alloc&) {
        sent = answer.refuse(QStringLiteral("книга слишком велика для чтения"));
    }
    // Done once the answer is out: the program that waits for it need not also wait for
    // tens of thousands of cells to be freed one by one.
    std::_Exit(sent ? 0 : 3);
}
