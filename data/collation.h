#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <vector>

// Sort key for Russian text: case-insensitive, Ё sorted with Е, Latin before Cyrillic.
// Cyrillic А..Я are contiguous in Unicode, so comparing folded keys code unit by code unit
// gives the alphabet's order without a locale round trip per comparison.
QString collationKey(const QString& text);
// How the two texts' keys compare (<0, 0, >0), without making the keys when both are in
// Russian and English letters.
int compareCollated(QStringView a, QStringView b);
// The same for texts in UTF-8, as SQLite files keep them.
int compareCollatedUtf8(QByteArrayView a, QByteArrayView b);
// Appends the text's key to `out` (collationKey(text), without a string of its own).
void appendCollationKey(QStringView text, std::vector<char16_t>& out);
