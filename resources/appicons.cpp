/*
 * Maps an icon name to its SVG under the compiled-in icon resources.
 */
#include "resources/appicons.h"

QIcon AppIcons::icon(const QString& name)
{
    return QIcon(QStringLiteral(":/icons/") + name + QStringLiteral(".svg"));
}
