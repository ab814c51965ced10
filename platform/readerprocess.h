#pragma once

#include <QByteArray>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

// Helpers of the small reader programs that parse files with libraries we do not trust
// (spreadsheets, Paradox tables): bounded memory, processor time and files, so that a crafted
// file can at worst end that process, never the user's window; the answer goes to standard
// output.

// AddressSanitizer reserves terabytes of address space for its shadow memory.
#if defined(__SANITIZE_ADDRESS__)
#define MARVENTO_ASAN
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MARVENTO_ASAN
#endif
#endif

namespace ReaderProcess {

inline void limit(int resource, rlim_t value)
{
    const rlimit bound{value, value};
    setrlimit(resource, &bound);
}

inline void limitResources()
{
    // Files are read into large buffers, one after the other: the memory one leaves is kept
    // for the next instead of being handed back and faulted in again page by page. The
    // address-space limit below still bounds it all.
    mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    limit(RLIMIT_CORE, 0);
    limit(RLIMIT_CPU, 60);    // seconds
    limit(RLIMIT_FSIZE, 0);   // writes no file
    limit(RLIMIT_NOFILE, 32); // the file read, the pipe and the libraries' own
#if !defined(MARVENTO_ASAN)
    limit(RLIMIT_AS, rlim_t(1536) * 1024 * 1024);
#endif
}

inline bool writeAll(const QByteArray& bytes)
{
    // A pipe holds 64 KiB by default: an answer of megabytes would go over in dozens of
    // turns, this process waiting for the reader to be scheduled at each. A larger pipe
    // (up to what the system allows an unprivileged process) takes it in a few. Fails
    // harmlessly when the output is not a pipe.
    if (bytes.size() > 64 * 1024)
        fcntl(STDOUT_FILENO, F_SETPIPE_SZ, int(std::min<qsizetype>(bytes.size(), 1024 * 1024)));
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

} // namespace ReaderProcess
