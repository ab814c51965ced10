#pragma once

#include <QString>
#include <QStringList>

// Checks the information archive and unpacks it into an empty staging folder. Only the
// feed's own files are accepted (info.txt, info.DB, id.DB, and pictures that info.txt
// names), each as a plain name without folders; links, duplicates, damaged or encrypted
// entries and entries larger than the limits make the whole archive refused. On refusal the
// staging folder may hold a part of the archive, which the caller throws away.
class FeedArchive
{
public:
    struct Limits
    {
        qint64 entryBytes = 32 * 1024 * 1024;
        qint64 totalBytes = 64 * 1024 * 1024;
        int entries = 64;
    };

    explicit FeedArchive(Limits limits) : m_limits(limits) {}
    FeedArchive() : FeedArchive(Limits{}) {}

    // The names written into stagingFolder, in the db folder's spelling; false with a
    // Russian text in *error when the archive is refused.
    bool extract(const QString& zipPath, const QString& stagingFolder, QStringList* files,
                 QString* error) const;

    // The name an entry is stored under in the db folder, or empty when the feed may not
    // carry it. Pictures are only candidates here: info.txt must name them too.
    static QString canonicalName(const QString& entryName);
    static bool isPicture(const QString& name);

private:
    Limits m_limits;
};
