/*
 * Reads a named file into memory only when it is a regular file no larger than a limit, and
 * reports a Result with an optional Russian reason. read first checks the name with stat, then
 * opens it non-blocking and checks the opened descriptor again with fstat. It then reads in a loop
 * whose buffer grows but never past maxBytes plus one byte. The helpers in the anonymous namespace
 * fill in the reason text and close the descriptor on every return.
 */
#include "platform/regularfile.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes the text only when the caller asked for a reason, so reason may be null.
RegularFile::Result refuse(RegularFile::Result result, QString* reason, const QString& text)
{
    if (reason)
        *reason = text;
    return result;
}

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Rounds down to whole megabytes or kilobytes. For example, a limit of 500 bytes gives 500 / 1024
// = 0, which std::max raises to "1 КБ".
QString tooLarge(qint64 maxBytes)
{
    return maxBytes >= 1024 * 1024
               ? QStringLiteral("файл больше %1 МБ").arg(maxBytes / (1024 * 1024))
               : QStringLiteral("файл больше %1 КБ").arg(std::max<qint64>(maxBytes / 1024, 1));
}

// Owns one descriptor and closes it when it leaves scope, so every early return in read closes the
// file. Copying is deleted so that two owners never close the same descriptor.
class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

RegularFile::Result RegularFile::read(const QString& fileName, qint64 maxBytes, QByteArray* data,
                                      QString* reason)
{
    // Cleared first, so that every refusal leaves data empty.
    data->clear();
    const QByteArray native = QFile::encodeName(fileName);
    struct stat status;
    // Looked at before opening: opening some devices already does something.
    if (fileName.isEmpty() || ::stat(native.constData(), &status) != 0)
        return refuse(Result::Missing, reason, QStringLiteral("файл не найден"));
    if (!S_ISREG(status.st_mode))
        return refuse(Result::NotRegular, reason,
                      S_ISDIR(status.st_mode)
                          ? QStringLiteral("это папка, а не файл")
                          : QStringLiteral("это не обычный файл (канал, устройство или сокет)"));
    // Non-blocking, so that a pipe put there since the look above cannot hold the open.
    const Descriptor fd(::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (fd.get() < 0)
        return refuse(Result::Failed, reason,
                      QStringLiteral("файл не открывается: %1").arg(systemReason(errno)));
    // Checked again on the opened descriptor, because the name may now lead somewhere other than
    // what stat saw.
    if (::fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return refuse(Result::NotRegular, reason,
                      QStringLiteral("это не обычный файл (канал, устройство или сокет)"));
    if (status.st_size > maxBytes)
        return refuse(Result::TooLarge, reason, tooLarge(maxBytes));
    // The file may grow while it is read: never more than the limit plus one byte.
    QByteArray bytes(qsizetype(status.st_size) + 1, Qt::Uninitialized);
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            if (filled > maxBytes)
                return refuse(Result::TooLarge, reason, tooLarge(maxBytes));
            // Doubles the buffer, capped at maxBytes + 1. For example, with a stated size of 10
            // and a limit of 100, the buffer goes 11, 22, 44, 88, 101; once all 101 bytes are
            // filled, the check above refuses the file as too large.
            bytes.resize(std::min<qsizetype>(bytes.size() * 2, maxBytes + 1));
        }
        const ssize_t got = ::read(fd.get(), bytes.data() + filled, size_t(bytes.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return refuse(Result::Failed, reason,
                          QStringLiteral("файл не читается: %1").arg(systemReason(errno)));
        // End of file. The spare byte after the stated size is what lets an unchanged file reach
        // this zero-length read without a resize.
        if (got == 0)
            break;
        filled += got;
    }
    // Drops the unfilled tail, including the spare byte when the file did not grow.
    bytes.truncate(filled);
    *data = bytes;
    return Result::Read;
}
