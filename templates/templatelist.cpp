#include "templates/templatelist.h"

#include <QDir>

QStringList TemplateList::names(const QString& baseFolder)
{
    // Hidden and system files count too, and the extension in any letter case.
    // Without QDir::CaseSensitive the name filter ignores the letter case.
    const QDir folder(baseFolder, QStringLiteral("*.fr3"), QDir::Unsorted,
                      QDir::Files | QDir::Hidden | QDir::System);
    return folder.entryList();
}

QString TemplateList::path(const QString& baseFolder, const QString& name)
{
    return baseFolder + QLatin1Char('/') + name;
}

QString TemplateList::firstPath(const QString& baseFolder)
{
    const QStringList found = names(baseFolder);
    return path(baseFolder, found.isEmpty() ? QString() : found.first());
}
