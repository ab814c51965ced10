/*
 * Loads a whole .MB file into memory once, then resolves each memo or picture field against it.
 * value() reads the pointer at the end of the field's bytes and takes a short value straight from
 * the record. Otherwise it copies the value from the block the pointer names, but only when that
 * block's own record of the length agrees. value() reads only m_bytes, so open() must have
 * succeeded first.
 */
#include "paradox/paradoxmemofile.h"

#include <QFile>
#include <QtEndian>

namespace {

constexpr int kPointerBytes = 10;
constexpr qint64 kBlock = 4096;
constexpr quint8 kSingleBlob = 2;  // one value in blocks of its own
constexpr quint8 kPackedBlobs = 3; // up to 64 small values in one block
constexpr int kPackedHeader = 12;
constexpr int kPackedEntry = 5;

} // namespace

bool ParadoxMemoFile::open(const QString& path, qint64 maxBytes, QString* reason)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *reason = QStringLiteral("файл не открывается: %1").arg(file.errorString());
        return false;
    }
    // The size is checked before readAll(), so an oversized file is never loaded into memory.
    if (file.size() > maxBytes) {
        *reason = QStringLiteral("файл слишком велик (%1 байт)").arg(file.size());
        return false;
    }
    m_bytes = file.readAll();
    // The first block is the file's header, of type 0. The last block may be cut short.
    if (m_bytes.size() < kBlock || m_bytes.at(0) != 0) {
        *reason = QStringLiteral("повреждён заголовок файла memo");
        return false;
    }
    return true;
}

bool ParadoxMemoFile::value(QByteArrayView field, qint64 maxBytes, QByteArray* out, bool* isNull,
                            QString* fault) const
{
    *out = {};
    *isNull = true;
    if (field.size() < kPointerBytes) {
        *fault = QStringLiteral("поле memo короче своего указателя");
        return false;
    }
    const qsizetype leader = field.size() - kPointerBytes;
    const char* pointer = field.data() + leader;
    // Offset and length are the pointer's first two little-endian 32-bit words; its last two bytes
    // are not read.
    const quint32 offset = qFromLittleEndian<quint32>(pointer);
    const quint32 length = qFromLittleEndian<quint32>(pointer + 4);
    if (length == 0)
        return true;
    *isNull = false;
    if (length > maxBytes) {
        *fault = QStringLiteral("значение memo слишком велико (%1 байт)").arg(length);
        return false;
    }
    // A value that fits the part kept in the record has no place in the memo file.
    if (length <= quint32(leader)) {
        *out = field.first(length).toByteArray();
        return true;
    }
    // The offset's low byte picks the value and the rest is the block's start: 0x2003 gives block
    // 0x2000, index 3.
    const qint64 block = offset & ~quint32(0xFF);
    const int index = int(offset & 0xFF);
    // Room for a full packed header and all 64 entries is required here, so neither block kind
    // needs its own bounds check before its entry is read.
    if (block < kBlock || block + kPackedHeader + 64 * kPackedEntry > m_bytes.size()) {
        *fault = QStringLiteral("указатель memo ведёт за конец файла .MB");
        return false;
    }
    const char* at = m_bytes.constData() + block;
    const quint8 type = quint8(at[0]);
    qint64 start = 0;
    qint64 stored = 0;
    if (index == 0xFF && type == kSingleBlob) {
        stored = qFromLittleEndian<quint32>(at + 3);
        start = block + 9;
    } else if (index < 64 && type == kPackedBlobs) {
        const char* entry = at + kPackedHeader + index * kPackedEntry;
        const int sixteens = quint8(entry[1]);
        // A packed length is a count of 16-byte units less one, plus a remainder: counts 3 and 5
        // give 2*16+5 = 37. A zero count gives -1, which no length matches, so that entry is
        // refused below.
        stored = sixteens > 0 ? qint64(sixteens - 1) * 16 + quint8(entry[4]) : -1;
        start = block + qint64(quint8(entry[0])) * 16;
    } else {
        *fault = QStringLiteral("указатель memo ведёт в блок не того вида");
        return false;
    }
    if (stored != length || start + stored > m_bytes.size() ||
        (type == kPackedBlobs && start + stored > block + kBlock)) {
        *fault = QStringLiteral("значение memo не совпадает со своим указателем");
        return false;
    }
    *out = m_bytes.mid(start, stored);
    return true;
}
