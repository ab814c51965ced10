/*
 * Keeps one process-wide opener in a function-local static. open() calls it when it is set and
 * otherwise hands the file to QDesktopServices as a local-file URL.
 */
#include "platform/fileopener.h"

#include <QDesktopServices>
#include <QUrl>

namespace {

FileOpener::Opener& current()
{
    static FileOpener::Opener opener;
    return opener;
}

} // namespace

bool FileOpener::open(const QString& fileName)
{
    if (current())
        return current()(fileName);
    return QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
}

void FileOpener::setOpener(Opener opener)
{
    current() = std::move(opener);
}
