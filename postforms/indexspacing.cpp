/*
 * Puts three spaces between neighbouring characters: "123456" becomes "1   2   3   4   5   6", and
 * an empty index stays empty.
 */
#include "postforms/indexspacing.h"

QString IndexSpacing::spaced(const QString& index)
{
    QString result;
    for (qsizetype i = 0; i < index.size(); ++i) {
        result += index.at(i);
        if (i + 1 < index.size())
            result += QStringLiteral("   ");
    }
    return result;
}
