/*
 * Reads and writes the identifier options in marvento.ini in the base folder. Each call opens its
 * own QSettings on the file, so a value written by one call is seen by the next, and the file is
 * never held open.
 */
#include "tracking/shpisettings.h"

#include <QDir>
#include <QSettings>

ShpiSettings::ShpiSettings(const QString& baseFolder)
    : m_file(QDir(baseFolder).filePath(QStringLiteral("marvento.ini")))
{}

bool ShpiSettings::printShpi() const
{
    return QSettings(m_file, QSettings::IniFormat)
        .value(QStringLiteral("shpi/print"), false)
        .toBool();
}

void ShpiSettings::setPrintShpi(bool on)
{
    // The temporary QSettings writes the value to the file when it is destroyed at the end of this
    // statement.
    QSettings(m_file, QSettings::IniFormat).setValue(QStringLiteral("shpi/print"), on);
}

ShpiSettings::Symbology ShpiSettings::symbology() const
{
    const QString name = QSettings(m_file, QSettings::IniFormat)
                             .value(QStringLiteral("shpi/symbology"), QStringLiteral("code128"))
                             .toString()
                             .trimmed()
                             .toLower();
    // The name is compared trimmed and in lower case; any value other than qrcode, or none at all,
    // gives Code128.
    return name == QLatin1String("qrcode") ? Symbology::QrCode : Symbology::Code128;
}

int ShpiSettings::lowStock() const
{
    bool ok = false;
    const int value = QSettings(m_file, QSettings::IniFormat)
                          .value(QStringLiteral("shpi/lowStock"), 50)
                          .toInt(&ok);
    // A value that is not a number or is negative falls back to 50.
    return ok && value >= 0 ? value : 50;
}
