#include "app/textfile.h"

#include "platform/regularfile.h"

#include <QStringDecoder>

bool readTextFile(const QString& path, QString* text)
{
    // A footer or farewell text; anything larger is not one.
    constexpr qint64 kMaxBytes = 1024 * 1024;
    QByteArray bytes;
    if (RegularFile::read(path, kMaxBytes, &bytes) != RegularFile::Result::Read)
        return false;
    const auto bom = QStringConverter::encodingForData(bytes);
    QStringDecoder decoder(bom.value_or(QStringConverter::Utf8));
    QString decoded = decoder.decode(bytes);
    if (!bom && decoder.hasError()) {
        // Not UTF-8: a text written on a Russian Windows system (the vendor's info.txt).
        QStringDecoder ansi("windows-1251");
        if (ansi.isValid())
            decoded = ansi.decode(bytes);
    }
    if (!decoded.isEmpty() && decoded.front() == QChar(0xFEFF))
        decoded.remove(0, 1);
    // One line per line of the file, whatever its line ends.
    decoded.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (decoded.endsWith(u'\n'))
        decoded.chop(1);
    *text = decoded;
    return true;
}
