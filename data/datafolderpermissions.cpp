#include "data/datafolderpermissions.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace DataFolderPermissions {

namespace {

constexpr QFileDevice::Permissions kFolder = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                             QFileDevice::ExeOwner | QFileDevice::ReadUser |
                                             QFileDevice::WriteUser | QFileDevice::ExeUser;
constexpr QFileDevice::Permissions kFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                           QFileDevice::ReadUser | QFileDevice::WriteUser;

bool setMode(const QFileInfo& entry)
{
    if (entry.isSymLink())
        return true;
    if (entry.isDir())
        return entry.permissions() == kFolder ||
               QFile::setPermissions(entry.absoluteFilePath(), kFolder);
    if (entry.isFile())
        return entry.permissions() == kFile ||
               QFile::setPermissions(entry.absoluteFilePath(), kFile);
    return true; // sockets, pipes: not ours to change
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
