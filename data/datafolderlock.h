#pragma once

#include <QLockFile>
#include <QString>

// Lets one program at a time work on a data folder: a lock file in the folder, held for
// the whole run and released on any exit. The lock of a program that was killed is taken
// over, since the process named in it no longer runs.
class DataFolderLock
{
public:
    enum class Result
    {
        Acquired,
        HeldByAnother, // another running program works on the folder
        Unavailable    // no folder, or one where no lock file can be made
    };

    explicit DataFolderLock(const QString& databaseFolder);
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    Result acquire();
    bool isLocked() const { return m_lock.isLocked(); }
    QString databaseFolder() const { return m_folder; }
    // What the user is told when another program holds the folder.
    QString refusal() const;

    static QString lockFileName() { return QStringLiteral("Vozaziz.lock"); }

private:
    QString m_folder;
    QLockFile m_lock;
};
