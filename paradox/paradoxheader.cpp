/*
 * Reads and checks the header of a Paradox data table before anything decodes it. parse() takes
 * little-endian values from the first 0x78 bytes and decides whether the file is a data table of
 * an accepted version; isParadoxTable() needs only that. check() adds limits and consistency
 * tests. It then walks the chain of data blocks, noting where each block's records start and how
 * many it holds, so the reader can fetch records without pxlib.
 */
#include "paradox/paradoxheader.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

// The fixed header of every version; the version 4 and later extension ends at 0x78.
constexpr int kFixedHeader = 0x58;
constexpr int kExtendedHeader = 0x78;
constexpr int kBlockHeader = 6;

quint16 u16(const QByteArray& b, int at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}

quint32 u32(const QByteArray& b, int at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}

bool parse(const QByteArray& head, ParadoxHeader* h)
{
    // A file shorter than the fixed header is not a table.
    if (head.size() < kFixedHeader)
        return false;
    h->recordSize = u16(head, 0x00);
    h->headerSize = u16(head, 0x02);
    h->fileType = quint8(head[0x04]);
    h->blockSize = quint8(head[0x05]) * 1024;
    h->records = u32(head, 0x06);
    h->fileBlocks = u16(head, 0x0C);
    h->firstBlock = u16(head, 0x0E);
    h->fields = u16(head, 0x21);
    h->primaryKeyFields = u16(head, 0x23);
    h->fileVersion = quint8(head[0x39]);
    // The extension is read only from version 5 on, and only when the file held all 0x78 bytes;
    // otherwise the code page is left as it was.
    const bool extended = h->fileVersion >= 5 && head.size() >= kExtendedHeader;
    // Later versions mark the first password field as unused and keep the password in the
    // extension.
    const quint32 password = u32(head, 0x25);
    h->encrypted = password == 0xFF00FF00 ? extended && u32(head, 0x5C) != 0 : password != 0;
    if (extended)
        h->codePage = u16(head, 0x6A);
    // Data tables only (.DB with or without a key); versions 3.0 to 7.
    const bool dataTable = h->fileType == 0 || h->fileType == 2;
    const bool version = h->fileVersion >= 3 && h->fileVersion <= 12;
    return dataTable && version && h->recordSize > 0 && h->fields > 0 &&
           h->headerSize >= kFixedHeader;
}

} // namespace

bool ParadoxHeader::isParadoxTable(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    ParadoxHeader header;
    return parse(file.read(kExtendedHeader), &header);
}

bool ParadoxHeader::check(const QString& path, const ParadoxLimits& limits, ParadoxHeader* h,
                          QString* reason)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *reason = QStringLiteral("файл не открывается: %1").arg(file.errorString());
        return false;
    }
    const qint64 size = file.size();
    if (size > limits.maxFileBytes) {
        *reason = QStringLiteral("файл слишком велик (%1 байт)").arg(size);
        return false;
    }
    if (!parse(file.read(kExtendedHeader), h)) {
        *reason = QStringLiteral("повреждён заголовок: это не таблица Paradox");
        return false;
    }
    if (h->encrypted) {
        *reason = QStringLiteral("таблица защищена паролем; снимите пароль в Paradox");
        return false;
    }
    // parse() stored bytes, so a 2048-byte block is checked as 2.
    static const int kBlockKb[] = {1, 2, 3, 4, 8, 16, 32};
    if (std::find(std::begin(kBlockKb), std::end(kBlockKb), h->blockSize / 1024) ==
        std::end(kBlockKb)) {
        *reason =
            QStringLiteral("неверный размер блока в заголовке (%1 КБ)").arg(h->blockSize / 1024);
        return false;
    }
    if (h->fields > limits.maxFields || h->recordSize > h->blockSize - kBlockHeader ||
        h->headerSize > size) {
        *reason = QStringLiteral("повреждён заголовок: %1 полей, запись %2 байт, заголовок %3 байт")
                      .arg(h->fields)
                      .arg(h->recordSize)
                      .arg(h->headerSize);
        return false;
    }
    // A 2048-byte header and 10 blocks of 2048 bytes need at least 22528 bytes.
    const qint64 promised = qint64(h->headerSize) + qint64(h->fileBlocks) * h->blockSize;
    if (size < promised) {
        *reason = QStringLiteral("файл обрезан: по заголовку в нём %1 байт, а на деле %2")
                      .arg(promised)
                      .arg(size);
        return false;
    }
    if (h->records > limits.maxRows) {
        *reason = QStringLiteral("слишком много записей (%1)").arg(h->records);
        return false;
    }

    // The data blocks form a chain from the first; each says how many records it holds.
    qint64 counted = 0;
    // seen is indexed by block number, 1 to fileBlocks, so a chain that loops back to a visited
    // block is refused instead of running forever. Block 0 ends the chain.
    std::vector<bool> seen(size_t(h->fileBlocks) + 1, false);
    int block = h->records > 0 || h->firstBlock != 0 ? h->firstBlock : 0;
    while (block != 0) {
        if (block > h->fileBlocks || seen[size_t(block)]) {
            *reason = QStringLiteral("повреждена цепочка блоков (блок %1)").arg(block);
            return false;
        }
        seen[size_t(block)] = true;
        if (!file.seek(h->headerSize + qint64(block - 1) * h->blockSize)) {
            *reason = QStringLiteral("файл обрезан на блоке %1").arg(block);
            return false;
        }
        const QByteArray head = file.read(kBlockHeader);
        if (head.size() != kBlockHeader) {
            *reason = QStringLiteral("файл обрезан на блоке %1").arg(block);
            return false;
        }
        const int next = u16(head, 0);
        // The signed length is the offset of the block's last record. With 100-byte records, 200
        // means three records. A negative length marks an empty block, which is skipped but still
        // followed.
        const int added = qint16(u16(head, 4));
        if (added >= 0) {
            // The last record must end inside the block: 6 + 200 + 100 = 306 bytes fits a
            // 1024-byte block.
            if (added % h->recordSize != 0 || kBlockHeader + added + h->recordSize > h->blockSize) {
                *reason = QStringLiteral("повреждён блок %1: неверная длина данных").arg(block);
                return false;
            }
            counted += added / h->recordSize + 1;
            // For block 3, with 2048-byte header and blocks, the records start at 2048 + 2 × 2048
            // + 6 = 6150.
            h->blocks.append({h->headerSize + qint64(block - 1) * h->blockSize + kBlockHeader,
                              added / h->recordSize + 1});
        }
        block = next;
    }
    if (counted != h->records) {
        *reason = QStringLiteral("в заголовке указано записей: %1, а в блоках их %2")
                      .arg(h->records)
                      .arg(counted);
        return false;
    }
    return true;
}
