// The reader program: reads one binary workbook and writes the outcome to its standard
// output (SheetStream). It runs with bounded memory, processor time and files, so that a
// crafted workbook can at worst end this process, never the user's window.
#include "spreadsheet/sheetdata.h"
#include "spreadsheet/sheetstream.h"
#include "spreadsheet/workbookreader.h"

#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <new>
#include <sys/resource.h>
#include <unistd.h>

// AddressSanitizer reserves terabytes of address space for its shadow memory.
#if defined(__SANITIZE_ADDRESS__)
#define MARVENTO_ASAN
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MARVENTO_ASAN
#endif
#endif

namespace {

void limit(int resource, rlim_t value)
{
    const rlimit bound{value, value};
    setrlimit(resource, &bound);
}

void limitResources()
{
    // The package and its parts are unpacked into large buffers, one after the other: the
    // memory one leaves is kept for the next instead of being handed back and faulted in
    // again page by page. The address-space limit below still bounds it all.
    mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    limit(RLIMIT_CORE, 0);
    limit(RLIMIT_CPU, 60);    // seconds
    limit(RLIMIT_FSIZE, 0);   // writes no file
    limit(RLIMIT_NOFILE, 32); // the workbook, the pipe and the libraries' own
#if !defined(MARVENTO_ASAN)
    limit(RLIMIT_AS, rlim_t(1536) * 1024 * 1024);
#endif
}

bool number(const char* text, long long low, long long high, long long* value)
{
    char* end = nullptr;
    errno = 0;
    *value = std::strtoll(text, &end, 10);
    return errno == 0 && end != text && *end == '\0' && *value >= low && *value <= high;
}

bool writeAll(const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    limitResources();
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

    QByteArray answer;
    try {
        SheetData sheet(limits.columns);
        QString reason;
        answer = WorkbookReader::read(QFile::decodeName(argv[1]), limits, &sheet, &reason)
                     ? SheetStream::encode(sheet)
                     : SheetStream::encodeRefusal(reason);
    } catch (const std::bad_alloc&) {
        answer = SheetStream::encodeRefusal(QStringLiteral("книга слишком велика для чтения"));
    }
    return writeAll(answer) ? 0 : 3;
}
