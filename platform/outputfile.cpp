/*
 * Decides whether a path may be written. It refuses an empty name, "-", a symbolic link, a folder
 * and any existing file that is not regular, and accepts a regular file or a name with nothing
 * behind it yet.
 */
#include "platform/outputfile.h"

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <sys/stat.h>

bool OutputFile::checkTarget(const QString& fileName, QString* error)
{
    // Every refusal goes through fail(), which fills *error only when the caller passed one.
    const auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    if (fileName.isEmpty())
        return fail(QStringLiteral("Не указано имя файла для записи."));
    if (fileName == QStringLiteral("-"))
        return fail(QStringLiteral("Вывод в стандартный поток не поддерживается: укажите имя "
                                   "файла вместо «-»."));
    const QFileInfo info(fileName);
    const QString shown = info.absoluteFilePath();
    // The link test comes first, so a link is refused whatever it leads to, even a regular file or
    // nothing at all.
    if (info.isSymLink())
        return fail(QStringLiteral("Файл «%1» является символической ссылкой; запись в него "
                                   "отменена.")
                        .arg(shown));
    // Asked of the system itself: Qt counts a device node as a file.
    struct stat status;
    // lstat does not follow links. Any failure of lstat, not only a missing file, is taken as
    // nothing being there, and the name is accepted.
    if (::lstat(QFile::encodeName(fileName).constData(), &status) != 0)
        return true; // nothing there yet
    if (S_ISDIR(status.st_mode))
        return fail(QStringLiteral("«%1» является папкой; укажите имя файла.").arg(shown));
    if (!S_ISREG(status.st_mode))
        return fail(QStringLiteral("«%1» не является обычным файлом (устройство, канал или "
                                   "сокет); запись в него отменена.")
                        .arg(shown));
    return true;
}
