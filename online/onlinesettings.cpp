/*
 * Reads the feed address and an optional extra certificate authority from the ini file in the base
 * folder, once for each object built.
 */
#include "online/onlinesettings.h"

#include <QDir>
#include <QSettings>

OnlineSettings::OnlineSettings(const QString& baseFolder)
{
    const QSettings ini(QDir(baseFolder).filePath(QStringLiteral("marvento.ini")),
                        QSettings::IniFormat);
    const QString url = ini.value(QStringLiteral("feed/url")).toString().trimmed();
    // A missing or blank value falls back to the built-in address.
    m_feedUrl = QUrl(url.isEmpty() ? defaultFeedUrl() : url);
    const QString ca = ini.value(QStringLiteral("tls/ca")).toString().trimmed();
    if (!ca.isEmpty())
        m_caFile = QDir(baseFolder).absoluteFilePath(ca);
}

QString OnlineSettings::defaultFeedUrl()
{
    return QStringLiteral("https://www.marvento.ru/prmfile/info.zip");
}
