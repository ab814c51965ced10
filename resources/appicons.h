#pragma once

#include <QIcon>
#include <QString>

// The program's pictures, compiled in under ":/icons/" (e.g. ":/icons/print.svg").
namespace AppIcons {
// The picture of that name without folder and extension: "print", "logo", "marvento".
QIcon icon(const QString& name);
} // namespace AppIcons
