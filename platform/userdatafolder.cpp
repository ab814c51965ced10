#include "platform/userdatafolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

UserDataFolder::UserDataFolder(const QString& programFolder, const QString& dataHome)
    : m_programFolder(programFolder), m_dataHome(dataHome)
{}

UserDataFolder UserDataFolder::forThisProgram()
{
    return UserDataFolder(QCoreApplication::applicationDirPath(),
                          QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
}

QString UserDataFolder::blankFolder() const
{
    return QDir(m_programFolder).filePath(QStringLiteral("blank"));
}

bool UserDataFolder::isPackaged() const
{
    // Tables beside the program win: that installation works in its own folder as ever.
    const QDir program(m_programFolder);
    return !program.exists(QStringLiteral("db")) && QFileInfo(blankFolder()).isDir();
}

QString UserDataFolder::path() const
{
    return m_dataHome.isEmpty() ? QString() : QDir(m_dataHome).filePath(QStringLiteral("Marvento"));
}

bool UserDataFolder::prepare(QString* error) const
{
    const QString target = path();
    if (target.isEmpty() || !QDir::isAbsolutePath(target)) {
        *error = QStringLiteral("Не найдена папка данных пользователя: задайте HOME или "
                                "XDG_DATA_HOME.");
        return false;
    }
    const auto failed = [&](const QString& what) {
        *error = QStringLiteral("Не удалось подготовить папку данных «%1»: %2.")
                     .arg(QDir::toNativeSeparators(target), what);
        return false;
    };
    if (!QDir().mkpath(target))
        return failed(QStringLiteral("папку нельзя создать"));

    const QDir blank(blankFolder());
    QDirIterator files(blank.path(), QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString source = files.next();
        const QString relative = blank.relativeFilePath(source);
        const QString copy = QDir(target).filePath(relative);
        // A link counts as present too: whatever the user put there is theirs.
        if (QFileInfo(copy).exists() || QFileInfo(copy).isSymLink())
            continue;
        if (!QDir().mkpath(QFileInfo(copy).absolutePath()))
            return failed(QStringLiteral("папку для «%1» нельзя создать").arg(relative));
        // A copy, never a link: the package's files change with every upgrade. QFile::copy
        // writes a temporary file and renames it, so an interrupted start leaves no half
        // table that a later start would keep.
        if (!QFile::copy(source, copy))
            return failed(QStringLiteral("файл «%1» нельзя скопировать").arg(relative));
        // The package's files are read-only; the user's copies must take their changes.
        QFile::setPermissions(copy,
                              QFile::permissions(copy) | QFile::WriteOwner | QFile::ReadOwner);
    }
    return true;
}
