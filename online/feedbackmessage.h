#pragma once

#include <QByteArray>
#include <QString>

// The feedback mail as it goes over the wire: headers and a plain-text body in
// Windows-1251 when every text fits that code page, otherwise in UTF-8. Texts from the
// window never reach a header unencoded, so they cannot add headers of their own.
class FeedbackMessage
{
public:
    static const QString kSubject;
    static const QString kFirstLine;

    QString email;      // sender and only recipient
    QString senderName; // "Ваше имя"
    QString replyTo;    // "E-mail для ответа"
    QString text;       // "Мнение - предложение - ошибка"

    QString body() const;
    // "windows-1251" or "utf-8".
    QByteArray charset() const;
    // The whole message, lines ended by CR LF.
    QByteArray toBytes() const;
    // The address alone, with anything that could break the SMTP envelope removed.
    static QString envelopeAddress(const QString& address);
};
