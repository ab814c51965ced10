#pragma once

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

// Writes zip archives for the tests, including the kinds a careful reader must refuse.
struct TestArchive
{
    struct Entry
    {
        QString name;
        QByteArray bytes;
        quint32 unixMode = 0100644; // 0120777 makes a symbolic link
        bool stored = false;        // no compression, so a test can damage the data
    };

    static bool write(const QString& path, const QList<Entry>& entries)
    {
        QuaZip zip(path);
        if (!zip.open(QuaZip::mdCreate))
            return false;
        for (const Entry& e : entries) {
            QuaZipFile file(&zip);
            QuaZipNewInfo info(e.name);
            info.externalAttr = e.unixMode << 16;
            if (!file.open(QIODevice::WriteOnly, info, nullptr, 0, e.stored ? 0 : 8))
                return false;
            file.write(e.bytes);
            file.close();
            if (file.getZipError() != 0)
                return false;
        }
        zip.close();
        return zip.getZipError() == 0;
    }

    // Flips one byte of the first occurrence of `marker` in the file.
    static bool damage(const QString& path, const QByteArray& marker)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadWrite))
            return false;
        QByteArray bytes = file.readAll();
        const qsizetype at = bytes.indexOf(marker);
        if (at < 0)
            return false;
        bytes[at] = char(bytes.at(at) ^ 0x20);
        file.seek(0);
        return file.write(bytes) == bytes.size();
    }
};
