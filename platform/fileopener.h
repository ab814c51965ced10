#pragma once

#include <QString>

#include <functional>

// Opens a file the program wrote in the program the desktop associates with its type (a
// workbook in the user's spreadsheet program). Tests put their own opener in, so that no
// program is started.
namespace FileOpener {

using Opener = std::function<bool(const QString& fileName)>;

// False when the desktop has no program for the file.
bool open(const QString& fileName);
// Replaces the opener; an empty one restores the desktop's.
void setOpener(Opener opener);

} // namespace FileOpener
