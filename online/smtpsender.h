#pragma once

#include <QByteArray>
#include <QString>

// The feedback mail settings of the id row, read afresh for each sending.
struct SmtpSettings
{
    QString host;
    int port = 0;
    QString login;
    QString password; // never shown, logged or sent in the clear
    QString email;
};

// Sends one message over SMTP with libcurl. TLS is required: implicit TLS on port 465,
// STARTTLS on any other port, and a server that offers neither gets nothing, credentials
// least of all. The server's certificate is verified against the given authorities.
// Blocks until the exchange ends, so it runs on a worker thread.
class SmtpSender
{
public:
    struct Result
    {
        bool sent = false;
        QString detail; // why not, for diagnostics; holds no secret
    };

    static Result send(const SmtpSettings& settings, const QByteArray& message,
                       const QByteArray& authoritiesPem);
};
