#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>

class QSslConfiguration;

// The certificate authorities a server must chain to: the system's trusted set plus the
// authority named in the settings. Verification itself is never switched off.
class TlsTrust
{
public:
    // A CA file that cannot be read or holds no certificate is an error, not a silent
    // fall-back to fewer authorities.
    static TlsTrust load(const QString& caFile, QString* error);

    bool isValid() const { return m_valid; }
    QList<QSslCertificate> authorities() const { return m_authorities; }
    // For Qt Network: the default configuration with these authorities, peer verified.
    QSslConfiguration configuration() const;
    // For libcurl: the same authorities as one PEM bundle.
    QByteArray pemBundle() const;

private:
    bool m_valid = false;
    QList<QSslCertificate> m_authorities;
};
