/*
 * Unpacks the information archive entry by entry into a staging folder and refuses the whole
 * archive at the first entry whose name, type, repeat, size or content is not allowed.
 * canonicalName maps an entry to the name it will have on disk, and isPicture limits pictures to
 * plain names with image extensions. extract uses both, counts the bytes really unpacked against
 * the limits, and only after the last entry checks that info.txt mentions every picture. Each
 * refusal puts its reason in *error and returns false at once, leaving whatever was already
 * written.
 */
#include "online/feedarchive.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>

namespace {

constexpr quint32 kUnixTypeMask = 0170000;
constexpr quint32 kUnixRegular = 0100000;

bool isLinkOrSpecial(const QuaZipFileInfo64& info)
{
    // The Unix file type lives in the high half of the external attributes; zero there
    // means a tool that records no type (an ordinary file).
    const quint32 type = (info.externalAttr >> 16) & kUnixTypeMask;
    // Example: a mode of 0120777 in the high half masks to 0120000, a symbolic link, and is
    // refused; 0100644 masks to 0100000, a regular file, and passes.
    return type != 0 && type != kUnixRegular;
}

QString refused(const QString& entry, const QString& why)
{
    return QStringLiteral("Архив информации отклонён: %1 (%2)").arg(why, entry);
}

} // namespace

QString FeedArchive::canonicalName(const QString& entryName)
{
    // The three feed files match in any case and take the spelling listed here, so INFO.TXT is
    // written as info.txt.
    for (const char* own : {"info.txt", "info.DB", "id.DB"}) {
        if (entryName.compare(QLatin1String(own), Qt::CaseInsensitive) == 0)
            return QLatin1String(own);
    }
    // A picture keeps the entry's own spelling; any other name, including one with a folder part,
    // gives empty.
    return isPicture(entryName) ? entryName : QString();
}

bool FeedArchive::isPicture(const QString& name)
{
    // One leading letter, digit or underscore, then at most 99 more of those or dots or dashes,
    // then an image extension: logo.png passes, while ../a.png, a/b.png and .hidden.png do not.
    static const QRegularExpression picture(
        QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_.-]{0,99}\\.(bmp|png|jpe?g|gif)$"),
        QRegularExpression::CaseInsensitiveOption);
    return picture.match(name).hasMatch();
}

bool FeedArchive::extract(const QString& zipPath, const QString& stagingFolder, QStringList* files,
                          QString* error) const
{
    files->clear();
    QuaZip zip(zipPath);
    if (!zip.open(QuaZip::mdUnzip)) {
        *error = QStringLiteral("Архив информации повреждён или не является zip-архивом");
        return false;
    }
    // The entry count from the archive's directory is checked before any entry is read.
    if (zip.getEntriesCount() > m_limits.entries) {
        *error = QStringLiteral("Архив информации отклонён: слишком много файлов (%1)")
                     .arg(zip.getEntriesCount());
        return false;
    }
    // seen holds lowercased targets, so Info.txt and INFO.TXT, or A.png and a.png, count as the
    // same file and the second is refused.
    QSet<QString> seen;
    QStringList pictures;
    qint64 total = 0;
    bool more = zip.goToFirstFile();
    for (; more; more = zip.goToNextFile()) {
        QuaZipFileInfo64 info;
        if (!zip.getCurrentFileInfo(&info)) {
            *error = QStringLiteral("Архив информации повреждён");
            return false;
        }
        const QString name = info.name;
        const QString target = canonicalName(name);
        if (target.isEmpty()) {
            *error = refused(name, QStringLiteral("недопустимое имя файла"));
            return false;
        }
        if (isLinkOrSpecial(info)) {
            *error = refused(name, QStringLiteral("ссылка вместо файла"));
            return false;
        }
        if (seen.contains(target.toLower())) {
            *error = refused(name, QStringLiteral("файл повторяется"));
            return false;
        }
        seen.insert(target.toLower());
        // The size claimed in the directory is checked before the entry is opened; the copy loop
        // below checks the real count again.
        if (info.uncompressedSize > quint64(m_limits.entryBytes)) {
            *error = refused(name, QStringLiteral("файл слишком велик"));
            return false;
        }
        QuaZipFile entry(&zip);
        if (!entry.open(QIODevice::ReadOnly)) {
            *error = refused(name, QStringLiteral("файл не читается или зашифрован"));
            return false;
        }
        QFile out(QDir(stagingFolder).filePath(target));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            *error =
                QStringLiteral("Не удалось записать %1: %2").arg(out.fileName(), out.errorString());
            return false;
        }
        // The sizes in the archive's directory are only claims: count what really comes out.
        qint64 written = 0;
        // Data moves in 64 KiB chunks, so memory use does not grow with the entry's size.
        char buffer[64 * 1024];
        for (;;) {
            const qint64 got = entry.read(buffer, sizeof buffer);
            if (got < 0) {
                *error = refused(name, QStringLiteral("файл повреждён"));
                return false;
            }
            if (got == 0)
                break;
            written += got;
            total += got;
            // Both limits are checked after each chunk is read and before it is written: with the
            // default 32 MiB entry limit, a chunk taking an entry past 32 MiB stops it even if the
            // directory claimed 1 KiB, and all entries together may not pass 64 MiB.
            if (written > m_limits.entryBytes || total > m_limits.totalBytes) {
                *error = refused(name, QStringLiteral("распакованные файлы слишком велики"));
                return false;
            }
            if (out.write(buffer, got) != got) {
                *error = QStringLiteral("Не удалось записать %1: %2")
                             .arg(out.fileName(), out.errorString());
                return false;
            }
        }
        entry.close();
        // Closing the entry makes the zip library report an error such as a checksum mismatch,
        // which only shows once all data has been read.
        if (entry.getZipError() != UNZ_OK) {
            *error = refused(name, QStringLiteral("контрольная сумма не сходится"));
            return false;
        }
        // Buffered data is pushed to disk here, so a write error is reported before the name is
        // listed.
        if (!out.flush()) {
            *error =
                QStringLiteral("Не удалось записать %1: %2").arg(out.fileName(), out.errorString());
            return false;
        }
        files->append(target);
        if (isPicture(target))
            pictures.append(target);
    }
    // goToNextFile gives false both at the end and on an error; the zip error tells the two apart.
    if (zip.getZipError() != UNZ_OK) {
        *error = QStringLiteral("Архив информации повреждён");
        return false;
    }
    // A picture belongs to the feed only when the information text refers to it.
    QString infoText;
    // info.txt is read as Latin-1, so any bytes give text; without info.txt the text stays empty
    // and any picture is refused below.
    if (files->contains(QLatin1String("info.txt"))) {
        QFile text(QDir(stagingFolder).filePath(QStringLiteral("info.txt")));
        if (text.open(QIODevice::ReadOnly))
            infoText = QString::fromLatin1(text.readAll());
    }
    for (const QString& picture : pictures) {
        // The check is a case-insensitive substring search: logo.png passes when info.txt contains
        // LOGO.PNG anywhere.
        if (!infoText.contains(picture, Qt::CaseInsensitive)) {
            *error = refused(picture, QStringLiteral("картинка не упомянута в info.txt"));
            return false;
        }
    }
    return true;
}
