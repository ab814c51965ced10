#pragma once

#include <QString>

// Lets one program at a time work on a data folder: a lock file in the folder, held for the
// whole run and released on any exit. The hold is the system's lock on the open file
// (flock), which ends with the process however it ends: a file left behind by a killed
// program, an empty one, or one naming some other live process holds nothing and is taken
// over. The file names the holder (process number, program, computer) for the refusal.
class DataFolderLock
{
public:
    enum class Result
    {
        Acquired,
        HeldByAnother, // another running program works on the folder
        Unavailable    // no folder, or one where no lock file can be made
    };

    // Who holds the folder, as far as it can be told.
    struct Holder
    {
        qint64 pid = 0; // 0 when the file does not say
        QString program;
        QString host;
    };

    explicit DataFolderLock(const QString& databaseFolder);
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    Result acquire();
    bool isLocked() const { return m_fd >= 0; }
    QString databaseFolder() const { return m_folder; }
    // After HeldByAnother: the program that holds the folder.
    Holder holder() const { return m_holder; }
    // What the user is told when another program holds the folder: which one, and why this
    // one stops.
    QString refusal() const;

    static QString lockFileName() { return QStringLiteral("Vozaziz.lock"); }

private:
    QString path() const;
    void writeOwnHolder();
    void readHolder(int fd);
    void release();

    QString m_folder;
    int m_fd = -1;
    Holder m_holder;
};
