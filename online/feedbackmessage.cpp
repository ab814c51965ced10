/*
 * Builds the feedback mail as raw bytes. charset picks Windows-1251 when both the body and the
 * sender's name survive a round trip through that code page, otherwise UTF-8, and toBytes writes
 * the headers and a base64 body in that charset. User texts reach headers only through oneLine and
 * either quoting or RFC 2047 encoded words, and the address only through envelopeAddress. body
 * puts the reply address on the first line, after kFirstLine.
 */
#include "online/feedbackmessage.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QUuid>

const QString FeedbackMessage::kSubject = QStringLiteral("Сообщение пользователя программы");
const QString FeedbackMessage::kFirstLine = QStringLiteral("Marvento обратная связь  - ");

namespace {

const char* const kCp1251 = "windows-1251";

bool fitsCp1251(const QString& text)
{
    QStringEncoder encoder(kCp1251);
    // Without a Windows-1251 codec in the Qt build, every message goes out in UTF-8.
    if (!encoder.isValid())
        return false;
    const QByteArray bytes = encoder.encode(text);
    // A character the code page lacks may come out as a substitute: read it back.
    QStringDecoder decoder(kCp1251);
    const QString back = decoder.decode(bytes);
    // Both the encoder's error flag and the round trip must agree; a text with a character outside
    // the code page, such as a Chinese one, makes the mail UTF-8.
    return !encoder.hasError() && back == text;
}

QByteArray encode(const QString& text, const QByteArray& charset)
{
    // UTF-8 is produced directly; any other charset goes through QStringEncoder by name.
    if (charset == "utf-8")
        return text.toUtf8();
    QStringEncoder encoder(charset.constData());
    return encoder.encode(text);
}

QString oneLine(const QString& text)
{
    // Runs of CR, LF and the Unicode line and paragraph separators become one space, so no pasted
    // text can begin a new header line.
    static const QRegularExpression breaks(QStringLiteral("[\\r\\n\\x{2028}\\x{2029}]+"));
    return QString(text).replace(breaks, QStringLiteral(" "));
}

// RFC 2047 words of at most 75 characters, folded onto continuation lines.
QByteArray encodedWords(const QString& text, const QByteArray& charset)
{
    QByteArray result;
    qsizetype start = 0;
    while (start < text.size()) {
        // Each word takes up to 20 UTF-16 units; for Cyrillic in UTF-8 that is 40 bytes, 56 base64
        // characters and 68 with the wrapper.
        qsizetype length = qMin<qsizetype>(20, text.size() - start);
        // When the 20th unit is a high surrogate and more text follows, the chunk takes 21 units,
        // so a surrogate pair is never split between two words.
        if (text.at(start + length - 1).isHighSurrogate() && start + length < text.size())
            ++length;
        // Words after the first go on continuation lines that begin with a space.
        if (!result.isEmpty())
            result += "\r\n ";
        result +=
            "=?" + charset + "?B?" + encode(text.mid(start, length), charset).toBase64() + "?=";
        start += length;
    }
    return result;
}

bool isPlainAscii(const QString& text)
{
    for (const QChar ch : text) {
        // Only printable ASCII may be quoted; any control or non-ASCII character sends the name
        // through encoded words.
        if (ch.unicode() < 0x20 || ch.unicode() > 0x7E)
            return false;
    }
    return true;
}

QByteArray displayName(const QString& name, const QByteArray& charset)
{
    if (isPlainAscii(name)) {
        QString quoted = name;
        // Backslashes are doubled before quotes are escaped, so the backslashes added for the
        // quotes are not doubled again.
        quoted.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
        return '"' + quoted.toLatin1() + '"';
    }
    return encodedWords(name, charset);
}

QByteArray base64Lines(const QByteArray& bytes)
{
    const QByteArray encoded = bytes.toBase64();
    QByteArray result;
    // The base64 text is cut into lines of 76 characters, each ended by CR LF; an empty body gives
    // no lines.
    for (qsizetype i = 0; i < encoded.size(); i += 76)
        result += encoded.mid(i, 76) + "\r\n";
    return result;
}

} // namespace

QString FeedbackMessage::envelopeAddress(const QString& address)
{
    static const QRegularExpression unsafe(QStringLiteral("[\\s<>\"\\\\,;]"));
    return QString(address).remove(unsafe);
}

QString FeedbackMessage::body() const
{
    QString message = text;
    // CR LF and lone CR become LF first, so that toBytes can turn each LF into exactly one CR LF.
    message.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    return kFirstLine + oneLine(replyTo) + u'\n' + message;
}

QByteArray FeedbackMessage::charset() const
{
    // The sender's name is checked too, since it goes into the From header in the same charset.
    return fitsCp1251(body()) && fitsCp1251(senderName) ? QByteArray(kCp1251)
                                                        : QByteArrayLiteral("utf-8");
}

QByteArray FeedbackMessage::toBytes() const
{
    const QByteArray set = charset();
    const QByteArray address = envelopeAddress(email).toLatin1();
    const QString name = oneLine(senderName).trimmed();
    // With no name left after trimming, From is the bare address in angle brackets.
    QByteArray from = "<" + address + ">";
    if (!name.isEmpty())
        from = displayName(name, set) + " " + from;
    QString lines = body();
    lines.replace(u'\n', QStringLiteral("\r\n"));

    QByteArray message;
    message +=
        "Date: " + QDateTime::currentDateTime().toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    message += "From: " + from + "\r\n";
    // The same address is both sender and recipient.
    message += "To: <" + address + ">\r\n";
    // The subject is always written as encoded words, since it is Cyrillic.
    message += "Subject: " + encodedWords(kSubject, set) + "\r\n";
    message +=
        "Message-ID: <" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + "@marvento>\r\n";
    message += "MIME-Version: 1.0\r\n";
    message += "Content-Type: text/plain; charset=" + set + "\r\n";
    message += "Content-Transfer-Encoding: base64\r\n";
    message += "\r\n";
    message += base64Lines(encode(lines, set));
    return message;
}
