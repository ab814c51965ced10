/*
 * Sends the feedback mail typed in this window without blocking it. The send button reads the SMTP
 * settings from the id row and the CA authorities from the settings folder on the GUI thread,
 * builds the message bytes, and hands copies of all three to the transport on a worker thread
 * through QtConcurrent. The watcher's finished signal brings control back to sent(), which
 * re-enables the button, shows the outcome, emits sendingFinished and closes the window. m_sending
 * keeps a second send from starting while one is in flight.
 */
#include "online/tformout.h"

#include "controls/dialoglook.h"
#include "data/cursor.h"
#include "online/feedbackmessage.h"
#include "online/onlinesettings.h"
#include "online/tlstrust.h"
#include "platform/guardedcommand.h"
#include "platform/prompter.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QtConcurrent/QtConcurrentRun>

#include <stdexcept>

// m_transport defaults to SmtpSender::send; setTransport can replace it, and each send uses the
// value it holds when that send starts.
TFormOut::TFormOut(Cursor* id, const QString& baseFolder, QWidget* parent)
    : QDialog(parent), m_id(id), m_baseFolder(baseFolder), m_transport(&SmtpSender::send)
{
    setObjectName(QStringLiteral("FormOut"));
    setWindowTitle(QStringLiteral("Сообщите Ваше мнение о программе или об ошибке в программе"));
    DialogLook::makeFixedDialog(this, 533, 256);
    DialogLook::fillBackground(this, DialogLook::kBackground);

    DialogLook::label(this, QStringLiteral("Ваше имя"), 32, 30);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("sEditName"));
    m_name->setGeometry(132, 27, 273, 21);
    DialogLook::label(this, QStringLiteral("E-mail для ответа"), 32, 57);
    m_reply = new QLineEdit(this);
    m_reply->setObjectName(QStringLiteral("sEditMail"));
    m_reply->setGeometry(132, 54, 273, 21);
    DialogLook::label(this, QStringLiteral("Мнение - предложение - ошибка"), 32, 88);
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("sMemo1"));
    m_text->setGeometry(32, 106, 425, 113);
    m_text->setTabChangesFocus(true);
    m_send = DialogLook::pictureButton(this, QStringLiteral("sButton1"), QStringLiteral("save.svg"),
                                       QStringLiteral("Отправить"), 470, 179);
    connect(m_send, &QToolButton::clicked, this, &TFormOut::sButton1Click);
    setTabOrder(m_name, m_reply);
    setTabOrder(m_reply, m_text);
    setTabOrder(m_text, m_send);

    // Connected once here, not per send, so every setFuture reuses this watcher and sent() runs on
    // the GUI thread after each send ends.
    connect(&m_watcher, &QFutureWatcher<SmtpSender::Result>::finished, this, &TFormOut::sent);
}

TFormOut::~TFormOut()
{
    // The worker holds copies of everything it uses; only wait for it to end.
    m_watcher.waitForFinished();
}

void TFormOut::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    DialogLook::centreOnScreen(this);
    m_name->setFocus();
}

void TFormOut::sButton1Click()
{
    // The button is disabled during a send, but sButton1Click is public and can be called
    // directly, so it checks for itself.
    if (isSending())
        return;
    SmtpSettings settings;
    QByteArray authorities;
    QByteArray message;
    // Reading the settings may fail like any command: the window then stays open.
    const bool ready = runGuarded(this, [&] {
        // Refreshed first, so values saved to the row since the window opened are the ones used
        // for this send.
        m_id->refresh();
        settings.host = m_id->text(QStringLiteral("ServerSMTP"));
        settings.port = m_id->value(QStringLiteral("PortSMTP")).toInt();
        settings.login = m_id->text(QStringLiteral("LoginSMTP"));
        settings.password = m_id->text(QStringLiteral("PassSMTP"));
        settings.email = m_id->text(QStringLiteral("Email"));
        QString error;
        const TlsTrust trust = TlsTrust::load(OnlineSettings(m_baseFolder).caFile(), &error);
        // A CA file that cannot be read or holds no certificate stops the send here with the
        // loader's message, before any connection is tried.
        if (!trust.isValid())
            throw std::runtime_error(error.toStdString());
        authorities = trust.pemBundle();
        FeedbackMessage mail;
        mail.email = settings.email;
        mail.senderName = m_name->text();
        mail.replyTo = m_reply->text();
        mail.text = m_text->toPlainText();
        message = mail.toBytes();
    });
    if (!ready)
        return;
    // The busy state is set only after every input was gathered, so a failed read leaves the
    // button enabled and m_sending false.
    m_sending = true;
    m_send->setEnabled(false);
    setCursor(Qt::BusyCursor);
    // The settings, message and authorities go to the worker by value, so it touches neither the
    // row nor the widgets.
    m_watcher.setFuture(QtConcurrent::run(m_transport, settings, message, authorities));
}

void TFormOut::sent()
{
    m_sending = false;
    m_send->setEnabled(true);
    unsetCursor();
    const bool ok = m_watcher.result().sent;
    Prompter::instance().information(this, ok ? QStringLiteral("Письмо отправлено!")
                                              : QStringLiteral("Письмо не отправлено!"));
    // Emitted after the information box is shown and before accept(), so a listener still sees the
    // window open.
    Q_EMIT sendingFinished(ok);
    // Closes whether or not the mail went; the typed texts are not cleared.
    accept();
}
