#pragma once

#include <QString>
#include <QStringList>

// The designer templates of the base folder: every file named "*.fr3", by file name, in the
// order the file system returns them (the first one is the one the designer command opens).
class TemplateList
{
public:
    static QStringList names(const QString& baseFolder);
    // baseFolder + "/" + name; with an empty name, a path that names no file.
    static QString path(const QString& baseFolder, const QString& name);
    // The first template's path, or the folder path with a trailing separator when there is
    // none (which loads as an empty template).
    static QString firstPath(const QString& baseFolder);
};
