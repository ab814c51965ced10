#include "spreadsheet/zippackage.h"

#include "spreadsheet/sheetreaderror.h"

#include <QBuffer>
#include <QtEndian>

#include <algorithm>

#include <quazip.h>
#include <quazipfile.h>
#include <zlib.h>

bool ZipPackage::isZip(const QByteArray& bytes)
{
    return bytes.startsWith(QByteArrayLiteral("PK\x03\x04")) ||
           bytes.startsWith(QByteArrayLiteral("PK\x05\x06"));
}

bool ZipPackage::inspect(const QByteArray& bytes, const ReadLimits& limits, Kind* kind,
                         QString* error)
{
    QByteArray copy = bytes; // QBuffer wants a non-const array; the data is shared, not copied
    QBuffer buffer(&copy);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdUnzip)) {
        *error = QStringLiteral("архив книги повреждён или обрезан");
        return false;
    }
    const QList<QuaZipFileInfo64> entries = zip.getFileInfoList64();
    if (zip.getZipError() != UNZ_OK || entries.isEmpty()) {
        *error = QStringLiteral("архив книги повреждён или обрезан");
        return false;
    }
    if (entries.size() > 10000) {
        *error = QStringLiteral("в архиве книги слишком много частей");
        return false;
    }
    quint64 unpacked = 0;
    bool contentTypes = false, mimetype = false, encrypted = false;
    for (const QuaZipFileInfo64& entry : entries) {
        unpacked += entry.uncompressedSize;
        contentTypes = contentTypes || entry.name == QStringLiteral("[Content_Types].xml");
        mimetype = mimetype || entry.name == QStringLiteral("mimetype");
        encrypted = encrypted || (entry.flags & 1);
    }
    if (unpacked > quint64(limits.maxUnpackedBytes)) {
        *error = QStringLiteral("распакованная книга заняла бы %1 МБ, больше допустимых %2 МБ")
                     .arg(unpacked / (1024 * 1024))
                     .arg(limits.maxUnpackedBytes / (1024 * 1024));
        return false;
    }
    if (encrypted) {
        *error = SheetText::passwordProtected();
        return false;
    }
    *kind = Kind::Other;
    if (mimetype && zip.setCurrentFile(QStringLiteral("mimetype"))) {
        QuaZipFile file(&zip);
        if (file.open(QIODevice::ReadOnly) &&
            file.read(64).startsWith("application/vnd.oasis.opendocument.spreadsheet"))
            *kind = Kind::Ods;
        // An OpenDocument file saved with a password keeps its parts in the clear in the
        // archive but enciphers them; its manifest says so.
        if (*kind == Kind::Ods && zip.setCurrentFile(QStringLiteral("META-INF/manifest.xml"))) {
            QuaZipFile manifest(&zip);
            if (manifest.open(QIODevice::ReadOnly) &&
                manifest.read(4 * 1024 * 1024).contains("encryption-data")) {
                *error = SheetText::passwordProtected();
                return false;
            }
        }
    } else if (contentTypes) {
        *kind = Kind::Xlsx;
    }
    return true;
}

namespace {

// A visitor that also hears the checksum the archive gives the entry.
using ChecksummedVisitor =
    std::function<bool(const QString& name, quint32 crc, QByteArray* contents, QString* error)>;

bool unpackEntries(const QByteArray& bytes, const ReadLimits& limits,
                   const ChecksummedVisitor& visit, QString* error)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdUnzip)) {
        *error = QStringLiteral("архив книги повреждён или обрезан");
        return false;
    }
    qint64 unpacked = 0;
    QByteArray contents;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info)) {
            *error = QStringLiteral("архив книги повреждён или обрезан");
            return false;
        }
        QuaZipFile in(&zip);
        if (!in.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("архив книги повреждён или обрезан");
            return false;
        }
        // Unpacked straight into a buffer of the claimed size, grown if the claim was short;
        // what counts against the limit is what comes out.
        const qint64 left = limits.maxUnpackedBytes - unpacked;
        qsizetype have = 0;
        contents.resize(qsizetype(std::clamp<qint64>(in.usize(), 0, left)) + 1);
        while (true) {
            if (have == contents.size())
                contents.resize(std::min<qint64>(2 * have, left + 1));
            const qint64 n = in.read(contents.data() + have, contents.size() - have);
            if (n <= 0)
                break;
            have += qsizetype(n);
            if (unpacked + have > limits.maxUnpackedBytes) {
                *error = QStringLiteral("распакованная книга заняла бы больше %1 МБ")
                             .arg(limits.maxUnpackedBytes / (1024 * 1024));
                return false;
            }
        }
        unpacked += have;
        contents.truncate(have);
        const qint64 claimedSize = in.usize();
        in.close();
        // A damaged entry (bad checksum, cut data) shows here. The checksum is tested only
        // when the entry unpacks to the size its header claims: any other size is damage too.
        if (in.getZipError() != UNZ_OK || have != claimedSize) {
            *error = QStringLiteral("архив книги повреждён или обрезан");
            return false;
        }
        if (!visit(info.name, quint32(info.crc), &contents, error))
            return false;
    }
    if (zip.getZipError() != UNZ_OK) {
        *error = QStringLiteral("архив книги повреждён или обрезан");
        return false;
    }
    return true;
}

// Writes a zip package of stored (uncompressed) entries whose checksums are already known:
// the entries were just unpacked and tested, so they are not summed again.
class StoredZipWriter
{
public:
    explicit StoredZipWriter(QByteArray* out) : m_out(out) {}

    // False when the entry does not fit the plain zip format's sizes.
    bool add(const QString& name, quint32 crc, const QByteArray& contents)
    {
        const QByteArray encodedName = name.toUtf8();
        const quint64 offset = quint64(m_out->size());
        if (encodedName.size() > 0xFFFF || quint64(contents.size()) >= 0xFFFFFFFFULL ||
            offset >= 0xFFFFFFFFULL || m_entries >= 0xFFFF)
            return false;
        const quint32 size = quint32(contents.size());
        u32(m_out, 0x04034b50); // local file header
        u16(m_out, 10);         // version needed: stored entries only
        common(m_out, crc, size, quint16(encodedName.size()));
        u16(m_out, 0); // extra field
        m_out->append(encodedName);
        m_out->append(contents);

        u32(&m_directory, 0x02014b50); // central directory header
        u16(&m_directory, 20);         // made by
        u16(&m_directory, 10);
        common(&m_directory, crc, size, quint16(encodedName.size()));
        u16(&m_directory, 0); // extra field
        u16(&m_directory, 0); // comment
        u16(&m_directory, 0); // disk
        u16(&m_directory, 0); // internal attributes
        u32(&m_directory, 0); // external attributes
        u32(&m_directory, quint32(offset));
        m_directory.append(encodedName);
        ++m_entries;
        return true;
    }

    bool finish()
    {
        const quint64 offset = quint64(m_out->size());
        if (offset + quint64(m_directory.size()) >= 0xFFFFFFFFULL)
            return false;
        m_out->append(m_directory);
        u32(m_out, 0x06054b50); // end of central directory
        u16(m_out, 0);
        u16(m_out, 0);
        u16(m_out, quint16(m_entries));
        u16(m_out, quint16(m_entries));
        u32(m_out, quint32(m_directory.size()));
        u32(m_out, quint32(offset));
        u16(m_out, 0); // comment
        return true;
    }

private:
    static void u16(QByteArray* out, quint16 v)
    {
        char b[2];
        qToLittleEndian(v, b);
        out->append(b, 2);
    }
    static void u32(QByteArray* out, quint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        out->append(b, 4);
    }
    // Flags, method (stored), time and date (1 January 1980), checksum, sizes, name length.
    static void common(QByteArray* out, quint32 crc, quint32 size, quint16 nameLength)
    {
        u16(out, 0);
        u16(out, 0);
        u16(out, 0);
        u16(out, 0x21);
        u32(out, crc);
        u32(out, size);
        u32(out, size);
        u16(out, nameLength);
    }

    QByteArray* m_out;
    QByteArray m_directory;
    int m_entries = 0;
};

} // namespace

bool ZipPackage::unpack(const QByteArray& bytes, const ReadLimits& limits,
                        const EntryVisitor& visit, QString* error)
{
    return unpackEntries(
        bytes, limits,
        [&visit](const QString& name, quint32, QByteArray* contents, QString* error) {
            return visit(name, contents, error);
        },
        error);
}

bool ZipPackage::repack(const QByteArray& bytes, const ReadLimits& limits, QByteArray* repacked,
                        QString* error, const EntryFilter& filter)
{
    // Room for what the headers claim (and the new headers), within the limit: the package
    // is not copied over and over as it grows. A header that lies only costs some growing.
    {
        QByteArray copy = bytes;
        QBuffer buffer(&copy);
        QuaZip zip(&buffer);
        quint64 claimed = 64 * 1024;
        if (zip.open(QuaZip::mdUnzip)) {
            for (const QuaZipFileInfo64& entry : zip.getFileInfoList64())
                claimed += entry.uncompressedSize + 2 * quint64(entry.name.size()) + 512;
        }
        repacked->clear();
        repacked->reserve(qsizetype(std::min<quint64>(claimed, quint64(limits.maxUnpackedBytes))));
    }
    StoredZipWriter out(repacked);
    const auto write = [&](const QString& name, quint32 crc, QByteArray* contents, QString* error) {
        // Only a part the filter rewrote needs its checksum summed anew.
        if (filter && filter(name, contents))
            crc = quint32(crc32_z(0, reinterpret_cast<const Bytef*>(contents->constData()),
                                  size_t(contents->size())));
        if (!out.add(name, crc, *contents)) {
            *error = QStringLiteral("книга не может быть прочитана");
            return false;
        }
        return true;
    };
    if (!unpackEntries(bytes, limits, write, error))
        return false;
    if (!out.finish()) {
        *error = QStringLiteral("книга не может быть прочитана");
        return false;
    }
    return true;
}
