#include "spreadsheet/zippackage.h"

#include "spreadsheet/sheetreaderror.h"

#include <QBuffer>

#include <algorithm>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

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

bool ZipPackage::unpack(const QByteArray& bytes, const ReadLimits& limits,
                        const EntryVisitor& visit, QString* error)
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
        const QString name = zip.getCurrentFileName();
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
        if (!visit(name, &contents, error))
            return false;
    }
    if (zip.getZipError() != UNZ_OK) {
        *error = QStringLiteral("архив книги повреждён или обрезан");
        return false;
    }
    return true;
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
    QBuffer outBuffer(repacked);
    QuaZip out(&outBuffer);
    if (!out.open(QuaZip::mdCreate)) {
        *error = QStringLiteral("книга не может быть прочитана");
        return false;
    }
    const auto write = [&](const QString& name, QByteArray* contents, QString* error) {
        if (filter)
            filter(name, contents);
        QuaZipFile entry(&out);
        if (!entry.open(QIODevice::WriteOnly, QuaZipNewInfo(name), nullptr, 0, 0 /* stored */) ||
            entry.write(*contents) != contents->size()) {
            *error = QStringLiteral("книга не может быть прочитана");
            return false;
        }
        entry.close();
        if (entry.getZipError() != ZIP_OK) {
            *error = QStringLiteral("книга не может быть прочитана");
            return false;
        }
        return true;
    };
    if (!unpack(bytes, limits, write, error))
        return false;
    out.close();
    return out.getZipError() == ZIP_OK;
}
