// libFuzzer entry for the Paradox reader (pxlib behind our own checks). One input is a table
// and its memo file: the .DB's length (4 bytes, little-endian), the .DB, then the .MB. Both
// are written to a folder in memory, where the reader looks for them. Any outcome but a
// crash, a leak or a sanitizer report is fine.
#include "paradox/paradoxfilereader.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QtEndian>

#include <unistd.h>

namespace {

bool writeFile(const QString& path, const char* data, qsizetype size)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(data, size) == size;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString folder = [] {
        const QString path = QStringLiteral("/dev/shm/fuzz_paradox-%1").arg(::getpid());
        QDir().mkpath(path);
        return path;
    }();
    static const QString db = folder + QStringLiteral("/t.DB");
    static const QString mb = folder + QStringLiteral("/t.MB");
    if (size < 4)
        return 0;
    const auto* bytes = reinterpret_cast<const char*>(data);
    const qsizetype dbSize =
        qMin<qsizetype>(qFromLittleEndian<quint32>(bytes), qsizetype(size) - 4);
    if (!writeFile(db, bytes + 4, dbSize) ||
        !writeFile(mb, bytes + 4 + dbSize, qsizetype(size) - 4 - dbSize))
        return 0;
    ParadoxLimits limits;
    limits.maxRows = 20000;
    ParadoxTable table;
    QString reason;
    ParadoxFileReader::read(db, limits, &table, &reason);
    return 0;
}
