#include "data/datafolderlock.h"

#include <QDir>

DataFolderLock::DataFolderLock(const QString& databaseFolder)
    : m_folder(databaseFolder), m_lock(QDir(databaseFolder).filePath(lockFileName()))
{
    // A running program may hold the folder for days: only a dead holder makes it stale.
    m_lock.setStaleLockTime(0);
}

DataFolderLock::~DataFolderLock() = default;

DataFolderLock::Result DataFolderLock::acquire()
{
    if (m_lock.isLocked() || m_lock.tryLock(0))
        return Result::Acquired;
    return m_lock.error() == QLockFile::LockFailedError ? Result::HeldByAnother
                                                        : Result::Unavailable;
}

QString DataFolderLock::refusal() const
{
    return QStringLiteral("С папкой данных «%1» уже работает другая копия программы. "
                          "Две программы не могут одновременно изменять одни и те же "
                          "таблицы, поэтому эта копия будет закрыта.")
        .arg(QDir::toNativeSeparators(m_folder));
}
