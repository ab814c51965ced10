/*
 * Keeps the editor password as a PBKDF2-SHA256 key with a random 16-byte salt and checks typed
 * passwords against it. hash builds the dollar-separated four-field string. matches splits such a
 * string, checks each field, derives the key again from the typed text with the stored salt and
 * iteration count, and compares the keys in constant time. isHash tells a stored hash from a plain
 * value kept as it was typed.
 */
#include "online/editorpassword.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace EditorPassword {

namespace {

const QString kScheme = QStringLiteral("pbkdf2-sha256");
constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;

QByteArray derive(const QString& password, const QByteArray& salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                              iterations, kHashBytes);
}

// Compares in time that does not depend on where the first difference is.
bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return diff == 0;
}

} // namespace

QString hash(const QString& password)
{
    // An empty password gives an empty stored value, which the settings row reads as no password.
    if (password.isEmpty())
        return QString();
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    // The 16 salt bytes are filled as four 32-bit words from the system's random source.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()),
                                          kSaltBytes / int(sizeof(quint32)));
    const QByteArray key = derive(password, salt, kIterations);
    // With 16 salt bytes and a 32-byte key, the result is the scheme, 120000, 24 base64 characters
    // of salt and 44 of key, joined by four-field dollars.
    return QStringList{kScheme, QString::number(kIterations), QString::fromLatin1(salt.toBase64()),
                       QString::fromLatin1(key.toBase64())}
        .join(u'$');
}

bool isHash(const QString& stored)
{
    return stored.startsWith(kScheme + u'$');
}

bool matches(const QString& stored, const QString& typed)
{
    if (!isHash(stored))
        return stored == typed;
    const QStringList parts = stored.split(u'$');
    if (parts.size() != 4)
        return false;
    bool ok = false;
    const int iterations = parts.at(1).toInt(&ok);
    // The iteration count comes from the stored text, so it is bounded before it sets the
    // derivation's cost; a count below 1 or above ten million never matches.
    if (!ok || iterations < 1 || iterations > 10'000'000)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts.at(2).toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts.at(3).toLatin1());
    // A stored key that is not 32 bytes could never equal a fresh 32-byte derivation, so it fails
    // here.
    if (salt.isEmpty() || expected.size() != kHashBytes)
        return false;
    return sameBytes(derive(typed, salt, iterations), expected);
}

} // namespace EditorPassword
