#pragma once

#include <QImage>
#include <QString>

// A picture named by a setting or a template (a logo, a template's picture element): read
// only from a regular file of reasonable size, so that a pipe or a device under that name
// neither blocks nor fills the memory.
namespace PictureFile {

constexpr qint64 kMaxBytes = 64 * 1024 * 1024;

// The picture, or a null image with the reason in Russian ("файл не найден", ...).
QImage read(const QString& fileName, QString* reason);

} // namespace PictureFile
