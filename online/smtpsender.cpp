/*
 * Builds an smtp or smtps URL from the settings and checks host, port and envelope address. It
 * then runs one blocking libcurl upload of the prepared message, with TLS demanded and the peer
 * verified against the given PEM authorities. The easy handle and the recipient list are freed by
 * the unique_ptr deleters on every return. Failures come back as a Result carrying libcurl's
 * message.
 */
#include "online/smtpsender.h"

#include "online/feedbackmessage.h"

#include <QUrl>

#include <curl/curl.h>

#include <cstring>
#include <memory>
#include <mutex>

namespace {

struct Upload
{
    const QByteArray* data;
    qsizetype offset = 0;
};

// libcurl calls this until it returns 0, and each call copies at most size times count bytes from
// the offset on. Example: a 1000-byte message and a 16384-byte buffer give 1000, then 0, which
// ends the upload.
size_t readMessage(char* buffer, size_t size, size_t count, void* userdata)
{
    auto* upload = static_cast<Upload*>(userdata);
    const size_t left = size_t(upload->data->size() - upload->offset);
    const size_t chunk = qMin(left, size * count);
    std::memcpy(buffer, upload->data->constData() + upload->offset, chunk);
    upload->offset += qsizetype(chunk);
    return chunk;
}

struct EasyDeleter
{
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct ListDeleter
{
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

} // namespace

SmtpSender::Result SmtpSender::send(const SmtpSettings& settings, const QByteArray& message,
                                    const QByteArray& authoritiesPem)
{
    static std::once_flag initialised;
    // curl_global_init runs once per process, even when several worker threads send at the same
    // time.
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    QUrl url;
    url.setScheme(settings.port == 465 ? QStringLiteral("smtps") : QStringLiteral("smtp"));
    url.setHost(settings.host.trimmed(), QUrl::StrictMode);
    if (settings.port > 0 && settings.port < 65536)
        url.setPort(settings.port);
    // Example: port 0 or 70000 skips setPort and is refused here, and so is a blank host.
    if (settings.host.trimmed().isEmpty() || !url.isValid() || settings.port <= 0 ||
        settings.port > 65535)
        return {false, QStringLiteral("server or port not set")};
    const QString address = FeedbackMessage::envelopeAddress(settings.email);
    if (address.isEmpty())
        return {false, QStringLiteral("mailbox not set")};

    std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
    if (!curl)
        return {false, QStringLiteral("libcurl not available")};
    CURL* c = curl.get();
    char errors[CURL_ERROR_SIZE] = {};
    const QByteArray urlBytes = url.toEncoded();
    const QByteArray login = settings.login.toUtf8();
    const QByteArray password = settings.password.toUtf8();
    const QByteArray from = "<" + address.toUtf8() + ">";
    // The only recipient is the sender's own address, so the message goes to that mailbox.
    std::unique_ptr<curl_slist, ListDeleter> recipients(
        curl_slist_append(nullptr, from.constData()));
    Upload upload{&message};

    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errors);
    curl_easy_setopt(c, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // Keeps libcurl from using signals for its timeouts, as libcurl requires when it runs on a
    // worker thread.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 20L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, 120L);
    // No plain-text session: STARTTLS must succeed before anything else is said.
    curl_easy_setopt(c, CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_blob authorities{const_cast<char*>(authoritiesPem.constData()),
                          size_t(authoritiesPem.size()), CURL_BLOB_COPY};
    curl_easy_setopt(c, CURLOPT_CAINFO_BLOB, &authorities);
    // Without a login no credentials are set, and the session goes unauthenticated.
    if (!login.isEmpty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, login.constData());
        curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
    }
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get());
    curl_easy_setopt(c, CURLOPT_READFUNCTION, &readMessage);
    curl_easy_setopt(c, CURLOPT_READDATA, &upload);
    curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, curl_off_t(message.size()));

    const CURLcode code = curl_easy_perform(c);
    if (code != CURLE_OK) {
        // The error buffer holds libcurl's detailed text when libcurl wrote one; otherwise the
        // code's generic description is used.
        const QString detail = QString::fromUtf8(errors[0] ? errors : curl_easy_strerror(code));
        return {false, detail};
    }
    return {true, QString()};
}
