/*
 * Builds the set of certificate authorities for outgoing TLS, the system's trusted certificates
 * plus those of an optional CA file, and hands it out either as a Qt SSL configuration or as one
 * PEM byte array.
 */
#include "online/tlstrust.h"

#include "platform/regularfile.h"

#include <QSslConfiguration>

namespace {

// The system's whole bundle is a few hundred kilobytes.
constexpr qint64 kMaxCaFileBytes = 8 * 1024 * 1024;

} // namespace

TlsTrust TlsTrust::load(const QString& caFile, QString* error)
{
    TlsTrust trust;
    trust.m_authorities = QSslConfiguration::systemCaCertificates();
    // An empty file name means the system set alone, and the result is valid.
    if (!caFile.isEmpty()) {
        QByteArray pem;
        QString reason;
        if (RegularFile::read(caFile, kMaxCaFileBytes, &pem, &reason) !=
            RegularFile::Result::Read) {
            *error =
                QStringLiteral("Не удалось прочитать файл сертификатов %1: %2").arg(caFile, reason);
            // The returned object keeps m_valid false, so callers must check isValid() and report
            // *error.
            return trust;
        }
        const QList<QSslCertificate> extra = QSslCertificate::fromData(pem);
        if (extra.isEmpty()) {
            *error = QStringLiteral("В файле %1 нет сертификатов").arg(caFile);
            return trust;
        }
        trust.m_authorities += extra;
    }
    trust.m_valid = true;
    return trust;
}

QSslConfiguration TlsTrust::configuration() const
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setCaCertificates(m_authorities);
    // VerifyPeer makes the handshake fail when the server's chain does not reach one of these
    // authorities.
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    return config;
}

QByteArray TlsTrust::pemBundle() const
{
    QByteArray bundle;
    for (const QSslCertificate& certificate : m_authorities)
        bundle += certificate.toPem();
    return bundle;
}
