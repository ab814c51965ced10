#pragma once

#include <QString>
#include <QUrl>

// The program's own settings file, system/marvento.ini: where the information archive is
// fetched from ([feed] url=) and an extra certificate authority to trust besides the
// system's ([tls] ca=, a PEM file; a relative name is taken from the base folder).
class OnlineSettings
{
public:
    explicit OnlineSettings(const QString& baseFolder);

    static QString defaultFeedUrl();

    QUrl feedUrl() const { return m_feedUrl; }
    // Empty when no extra authority is named.
    QString caFile() const { return m_caFile; }

private:
    QUrl m_feedUrl;
    QString m_caFile;
};
