#include "data/collation.h"

QString collationKey(const QString& text)
{
    QString key = text.toUpper();
    for (QChar& c : key) {
        if (c == QChar(0x0401)) // Ё
            c = QChar(0x0415);  // Е
    }
    return key;
}
