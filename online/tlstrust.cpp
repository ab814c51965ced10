#include "online/tlstrust.h"

#include <QFile>
#include <QSslConfiguration>

TlsTrust TlsTrust::load(const QString& caFile, QString* error)
{
    TlsTrust trust;
    trust.m_authorities = QSslConfiguration::systemCaCertificates();
    if (!caFile.isEmpty()) {
        QFile file(caFile);
        if (!file.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("Не удалось прочитать файл сертификатов %1: %2")
                         .arg(caFile, file.errorString());
            return trust;
        }
        const QList<QSslCertificate> extra = QSslCertificate::fromData(file.readAll());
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
