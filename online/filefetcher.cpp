/*
 * Downloads one file into memory through a private QNetworkAccessManager and writes it only after
 * the reply finishes without error. GetInetFile checks the address and starts the request.
 * onReadyRead appends arriving data while watching the size limit, and onFinished takes the rest,
 * chooses the error text and saves the body through QSaveFile. Outcomes are reported through
 * finished: fail emits it at once, and failLater emits it through the event loop.
 */
#include "online/filefetcher.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>

FileFetcher::FileFetcher(QObject* parent)
    : QObject(parent), m_network(new QNetworkAccessManager(this))
{
    // Requests never go through a proxy, whatever the system's proxy settings are.
    m_network->setProxy(QNetworkProxy::NoProxy);
}

FileFetcher::~FileFetcher()
{
    if (m_reply) {
        // Disconnecting first keeps the abort's signals from reaching onFinished or onReadyRead on
        // an object being destroyed.
        m_reply->disconnect(this);
        m_reply->abort();
    }
}

bool FileFetcher::GetInetFile(const QUrl& fileURL, const QString& FileName)
{
    // m_reply is set while a download runs, so a second call is refused without touching the first
    // one's state.
    if (m_reply)
        return false;
    m_body.clear();
    m_error.clear();
    m_fileName = FileName;
    if (!fileURL.isValid()) {
        failLater(QStringLiteral("Неверный адрес архива: %1")
                      .arg(fileURL.toString(QUrl::RemoveUserInfo)));
        return true;
    }
    // The archive may replace the settings row (mail login, editor password): it is taken
    // only from a server that proves who it is.
    if (fileURL.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0) {
        failLater(QStringLiteral("Не удалось получить %1: архив берётся только по защищённому "
                                 "адресу (https://)")
                      .arg(fileURL.toString(QUrl::RemoveUserInfo)));
        return true;
    }
    QNetworkRequest request(fileURL);
    if (m_ssl)
        request.setSslConfiguration(*m_ssl);
    // Redirects are followed only to a place at least as safe (never HTTPS to HTTP).
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    // The transfer is aborted when no data moves for 60 seconds.
    request.setTransferTimeout(60000);
    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::readyRead, this, &FileFetcher::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &FileFetcher::onFinished);
    return true;
}

void FileFetcher::onReadyRead()
{
    // Once the limit is hit the reply is being aborted, and any further data is ignored.
    if (!m_error.isEmpty())
        return;
    // A Content-Length above the limit refuses the download at its first data; without the header
    // this reads 0 and only the real count applies. With the 32 MiB default, 31 MiB held plus 2
    // MiB waiting fails.
    const qint64 announced = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    if (announced > m_limit || m_body.size() + m_reply->bytesAvailable() > m_limit) {
        m_error = QStringLiteral("Архив информации слишком велик (больше %1 МБ)")
                      .arg(m_limit / (1024 * 1024));
        m_reply->abort();
        return;
    }
    m_body += m_reply->readAll();
}

void FileFetcher::onFinished()
{
    QNetworkReply* reply = m_reply;
    // On success the bytes still waiting go through the same size check; after an error they are
    // left unread.
    if (reply->error() == QNetworkReply::NoError)
        onReadyRead(); // the rest of the body
    // m_reply is cleared before finished is emitted, so a slot may start the next download;
    // deleteLater keeps the reply readable for the rest of this method.
    m_reply = nullptr;
    reply->deleteLater();
    // A size refusal aborts the reply, and the size text takes precedence over the abort's error.
    if (!m_error.isEmpty())
        return fail(m_error);
    if (reply->error() != QNetworkReply::NoError) {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // An HTTP status of 400 or more is reported with the server's code; other failures use
        // Qt's error text. User info is removed from each shown address.
        if (status >= 400)
            return fail(QStringLiteral("Сервер ответил ошибкой %1 на запрос %2")
                            .arg(status)
                            .arg(reply->url().toString(QUrl::RemoveUserInfo)));
        return fail(QStringLiteral("Не удалось получить %1: %2")
                        .arg(reply->url().toString(QUrl::RemoveUserInfo), reply->errorString()));
    }
    // QSaveFile replaces m_fileName only on commit, so a failed write leaves the previous file as
    // it was.
    QSaveFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(m_body) != m_body.size() || !file.commit())
        return fail(
            QStringLiteral("Не удалось записать %1: %2").arg(m_fileName, file.errorString()));
    // The body is dropped once saved, so its memory is not held until the next download.
    m_body.clear();
    Q_EMIT finished(true, QString());
}

void FileFetcher::failLater(const QString& error)
{
    // Reported after the caller has connected, like any other failure.
    QMetaObject::invokeMethod(
        this, [this, error] { Q_EMIT finished(false, error); }, Qt::QueuedConnection);
}

void FileFetcher::fail(const QString& error)
{
    // fail also frees whatever body was collected so far.
    m_body.clear();
    Q_EMIT finished(false, error);
}
