#pragma once

#include "online/smtpsender.h"

#include <QDialog>
#include <QFutureWatcher>

#include <functional>

class Cursor;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

// "Сообщите Ваше мнение о программе или об ошибке в программе": the feedback mail. The
// settings are read from the id row on each sending; the exchange runs on a worker thread
// so the window stays responsive, and its outcome closes the window either way. The typed
// texts stay for the next showing.
class TFormOut : public QDialog
{
    Q_OBJECT

public:
    // Sends one message; runs on a worker thread.
    using Transport = std::function<SmtpSender::Result(const SmtpSettings&, const QByteArray&,
                                                       const QByteArray&)>;

    TFormOut(Cursor* id, const QString& baseFolder, QWidget* parent = nullptr);
    ~TFormOut() override;

    void setTransport(Transport transport) { m_transport = std::move(transport); }
    bool isSending() const { return m_sending; }

    void sButton1Click();

Q_SIGNALS:
    // The exchange is over and its box has been shown.
    void sendingFinished(bool sent);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void sent();

    Cursor* m_id;
    QString m_baseFolder;
    QLineEdit* m_name;
    QLineEdit* m_reply;
    QPlainTextEdit* m_text;
    QToolButton* m_send;
    Transport m_transport;
    QFutureWatcher<SmtpSender::Result> m_watcher;
    bool m_sending = false;
};
