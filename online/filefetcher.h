#pragma once

#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;

// Fetches one file over HTTPS only, without blocking the window: the whole response is
// held in memory, refused beyond a size limit, and only a complete successful response is
// written to the file (replacing it at once). A failure leaves an older file in place.
class FileFetcher : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 kDefaultLimit = 32 * 1024 * 1024;

    explicit FileFetcher(QObject* parent = nullptr);
    ~FileFetcher() override;

    void setSslConfiguration(const QSslConfiguration& config) { m_ssl = config; }
    void setSizeLimit(qint64 bytes) { m_limit = bytes; }
    bool isBusy() const { return m_reply != nullptr; }

    // Starts the download; finished() reports the outcome. A second call while one runs is
    // refused with false.
    bool GetInetFile(const QUrl& fileURL, const QString& FileName);

Q_SIGNALS:
    // error is empty on success; otherwise a Russian text for the error box.
    void finished(bool ok, const QString& error);

private:
    void onReadyRead();
    void onFinished();
    void fail(const QString& error);
    void failLater(const QString& error);

    QNetworkAccessManager* m_network;
    QPointer<QNetworkReply> m_reply;
    // Until one is set, requests keep Qt's default: asking for it at construction would load
    // the TLS library at program start.
    std::optional<QSslConfiguration> m_ssl;
    qint64 m_limit = kDefaultLimit;
    QByteArray m_body;
    QString m_fileName;
    QString m_error;
};
