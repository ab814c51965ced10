#include "data/datafolderpermissions.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace DataFolderPermissions {

namespace {

// Only the owner's bits stay; they are not widened, so a table the user made read-only stays so.
// (The "User" flags tell what this process may do, for root everything: they are not a mode.)
constexpr QFileDevice::Permissions kOwnerBits =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions kOtherBits = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                QFileDevice::WriteOther | QFileDevice::ExeOther;

bool setMode(const QFileInfo& entry)
{
    // Links are left alone (their targets may lie outside); pipes and sockets are not ours.
    if (entry.isSymLink() || (!entry.isDir() && !entry.isFile()))
        return true;
    const QFileDevice::Permissions mode = entry.permissions() & (kOwnerBits | kOtherBits);
    return !(mode & kOtherBits) ||
           QFile::setPermissions(entry.absoluteFilePath(), mode & kOwnerBits);
}

} // namespace

bool tighten(const QString& folder)
{
    const QFileInfo root(folder);
    if (!root.isDir() || root.isSymLink())
        return false;
    bool ok = setMode(root);
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ok = setMode(it.fileInfo()) && ok;
    }
    return ok;
}

} // namespace DataFolderPermissions
