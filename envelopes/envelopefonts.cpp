/*
 * Registers the Play regular and bold fonts and the ZIPcode stencil font for this process. Each
 * file is taken from the first folder that holds it.
 */
#include "envelopes/envelopefonts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFontDatabase>
#include <QString>

void EnvelopeFonts::registerFrom(const QString& baseFolder)
{
    const QStringList folders{baseFolder, QCoreApplication::applicationDirPath()};
    // The base folder is listed first, so its copy wins. break stops the search at the first
    // folder found.
    for (const char* name : {"Play-Regular.ttf", "Play-Bold.ttf", "zipcode.TTF"}) {
        for (const QString& folder : folders) {
            const QString file = QDir(folder).filePath(QLatin1String(name));
            if (QFile::exists(file)) {
                QFontDatabase::addApplicationFont(file);
                break;
            }
        }
    }
}
