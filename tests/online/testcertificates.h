/*
 * Builds a throwaway certificate chain in a temporary folder by running the openssl command three
 * times: a self-signed authority, then a server key with a signing request, then the server
 * certificate signed by that authority using the extensions from server.ext. The accessors only
 * return paths inside that folder, so callers check isValid first. All the files go away with the
 * object.
 */
#pragma once

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

// A certificate authority and a server certificate for 127.0.0.1/localhost, made with the
// openssl tool when the test starts; nothing is kept between runs.
class TestCertificates
{
public:
    TestCertificates()
    {
        const QDir dir(m_dir.path());
        auto run = [&](const QStringList& arguments) {
            QProcess openssl;
            openssl.setWorkingDirectory(dir.path());
            openssl.start(QStringLiteral("openssl"), arguments);
            // A step counts as done only if openssl finishes within 60 seconds, exits normally and
            // returns code 0.
            return openssl.waitForFinished(60000) && openssl.exitStatus() == QProcess::NormalExit &&
                   openssl.exitCode() == 0;
        };
        dir.mkpath(QStringLiteral("."));
        QFile extensions(dir.filePath(QStringLiteral("server.ext")));
        extensions.open(QIODevice::WriteOnly);
        extensions.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                         "basicConstraints=CA:FALSE\n"
                         "keyUsage=digitalSignature,keyEncipherment\n"
                         "extendedKeyUsage=serverAuth\n");
        extensions.close();
        // The && chain stops at the first failed step and leaves m_valid false.
        m_valid =
            run({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                 "/CN=Marvento Test CA", "-keyout", "ca.key", "-out", "ca.pem"}) &&
            run({"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-keyout",
                 "server.key", "-out", "server.csr"}) &&
            run({"x509", "-req", "-in", "server.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                 "-CAcreateserial", "-days", "2", "-extfile", "server.ext", "-out", "server.pem"});
    }

    bool isValid() const { return m_valid; }
    QString caFile() const { return m_dir.filePath(QStringLiteral("ca.pem")); }
    QString certificate() const { return m_dir.filePath(QStringLiteral("server.pem")); }
    QString key() const { return m_dir.filePath(QStringLiteral("server.key")); }

private:
    QTemporaryDir m_dir;
    bool m_valid = false;
};
