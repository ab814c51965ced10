/*
 * Decides whether a path would land on the installation's own files by turning every path into the
 * one a write would actually reach. landingPath() resolves existing paths through realpath and
 * follows dangling links by hand. claims() compares that landing with the canonical data folder
 * and with the base folder's own files. The constructor fixes both folders once. landingPath()
 * resolves relative names against the current directory at each call.
 */
#include "platform/programfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Files the installation puts beside the program, besides the "*.fr3" templates.
const char* const kOwnNames[] = {"Vozaziz",     "sheetreader",      "marvento.ini",
                                 "export.xlsx", "journal.xlsx",     "zero.bmp",
                                 "zipcode.TTF", "Play-Regular.ttf", "Play-Bold.ttf"};

QString canonical(const QString& path)
{
    // realpath with a null buffer allocates its result, which free() releases; a null result means
    // the path cannot be resolved.
    char* resolved = ::realpath(QFile::encodeName(path).constData(), nullptr);
    if (!resolved)
        return {};
    const QString result = QFile::decodeName(resolved);
    std::free(resolved);
    return result;
}

bool isLink(const QString& path, QString* target)
{
    struct stat status;
    const QByteArray native = QFile::encodeName(path);
    if (::lstat(native.constData(), &status) != 0 || !S_ISLNK(status.st_mode))
        return false;
    // readlink does not terminate what it writes, so only the first length bytes are kept.
    QByteArray buffer(4096, '\0');
    const ssize_t length = ::readlink(native.constData(), buffer.data(), buffer.size());
    if (length <= 0)
        return false;
    *target = QFile::decodeName(buffer.left(length));
    return true;
}

bool exists(const QString& path)
{
    struct stat status;
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

QString joined(const QString& folder, const QString& name)
{
    return folder.endsWith(u'/') ? QString(folder + name) : QString(folder + u'/' + name);
}

QString folderOf(const QString& path)
{
    // For "/a/b" this gives "/a"; for "/a" the lower bound of one character keeps the root "/".
    return path.left(std::max<qsizetype>(path.lastIndexOf(u'/'), 1));
}

QString nameOf(const QString& path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

bool isOwnName(const QString& name)
{
    // Templates are recognised by their extension and the other files by exact name, both ignoring
    // case.
    if (name.endsWith(QStringLiteral(".fr3"), Qt::CaseInsensitive))
        return true;
    return std::any_of(std::begin(kOwnNames), std::end(kOwnNames), [&name](const char* own) {
        return name.compare(QLatin1String(own), Qt::CaseInsensitive) == 0;
    });
}

} // namespace

ProgramFiles::ProgramFiles(const QString& baseFolder)
{
    // When the base folder cannot be resolved, its cleaned absolute path is used instead.
    m_base = canonical(baseFolder);
    if (m_base.isEmpty())
        m_base = QDir::cleanPath(QDir(baseFolder).absolutePath());
    // The data folder goes through landingPath(), so when "db" is a link, the folder it leads to
    // is the one protected.
    m_database = landingPath(joined(m_base, QStringLiteral("db")));
}

QString ProgramFiles::landingPath(const QString& fileName)
{
    QString path =
        QDir::isAbsolutePath(fileName) ? fileName : joined(QDir::currentPath(), fileName);
    // A dangling link is followed by hand (a write would create its target); the bound
    // stops a loop of links as the system does.
    for (int hop = 0; hop < 40; ++hop) {
        // Trailing slashes are dropped so that nameOf() and folderOf() see the last component; the
        // root "/" stays as it is.
        while (path.size() > 1 && path.endsWith(u'/'))
            path.chop(1);
        // exists() uses lstat, so a dangling link counts as present. realpath fails on it, and the
        // loop then goes on from the link's target, a relative target counting from the link's
        // folder.
        if (exists(path)) {
            const QString resolved = canonical(path);
            if (!resolved.isEmpty())
                return resolved;
            QString target;
            // Something that exists but neither resolves nor is a link yields an empty landing.
            if (!isLink(path, &target))
                return {};
            path = QDir::isAbsolutePath(target) ? target : joined(folderOf(path), target);
            continue;
        }
        // A name that does not exist yet needs only its folder to resolve, and the name is then
        // appended as it is. For example, "out/new.pdf", with out a link to /data, gives
        // "/data/new.pdf".
        const QString name = nameOf(path);
        const QString folder = canonical(folderOf(path));
        if (folder.isEmpty())
            return {};
        if (name == u"." || name == u"..")
            return canonical(path);
        return joined(folder, name);
    }
    // Forty hops without reaching a resolvable path give an empty landing.
    return {};
}

bool ProgramFiles::isOwnFile(const QString& landing) const
{
    // A landing directly in the base folder under one of the own names is claimed without any
    // further resolving.
    if (folderOf(landing) == m_base && isOwnName(nameOf(landing)))
        return true;
    // The same files reached under another name: links in the base folder, the launcher
    // beside it, and the running program wherever it lies.
    QStringList owned;
    // Every own name in the base folder is resolved, so when one is a link, the file it leads to
    // is protected as well.
    for (const QString& name : QDir(m_base).entryList(QDir::Files | QDir::System | QDir::Hidden)) {
        if (isOwnName(name))
            owned << joined(m_base, name);
    }
    // The file named Start in the folder above the base is protected too, and so is the running
    // executable when an application object exists.
    owned << joined(folderOf(m_base), QStringLiteral("Start"));
    if (QCoreApplication::instance())
        owned << QCoreApplication::applicationFilePath();
    // Each candidate is canonicalised on every call; a missing file resolves to empty and so never
    // matches a landing.
    return std::any_of(owned.cbegin(), owned.cend(),
                       [&landing](const QString& file) { return canonical(file) == landing; });
}

bool ProgramFiles::claims(const QString& fileName, QString* error) const
{
    const QString landing = landingPath(fileName);
    if (landing.isEmpty())
        return false; // no such folder: nothing can be written there at all
    // shown is the name as given, made absolute. resolved adds the landing in parentheses only
    // when it differs from that, for example when a link was followed.
    const QString shown = QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath());
    const QString resolved =
        landing == QFileInfo(fileName).absoluteFilePath()
            ? QString()
            : QStringLiteral(" (это «%1»)").arg(QDir::toNativeSeparators(landing));
    // The data folder is matched as a whole path or as a prefix ending in a slash, so a sibling
    // such as "db2" is not claimed.
    if (!m_database.isEmpty() && (landing == m_database || landing.startsWith(m_database + u'/'))) {
        if (error)
            *error = QStringLiteral("Файл «%1»%2 находится в папке данных программы «%3»; "
                                    "запись туда отменена, чтобы не испортить таблицы. Укажите "
                                    "файл в другой папке.")
                         .arg(shown, resolved, QDir::toNativeSeparators(m_database));
        return true;
    }
    if (isOwnFile(landing)) {
        if (error)
            *error = QStringLiteral("Файл «%1»%2 — файл самой программы; запись в него "
                                    "отменена. Укажите другое имя файла.")
                         .arg(shown, resolved);
        return true;
    }
    return false;
}
