#pragma once

#include <QString>

// Sort key for Russian text: case-insensitive, Ё sorted with Е, Latin before Cyrillic.
// Cyrillic А..Я are contiguous in Unicode, so comparing folded keys code unit by code unit
// gives the alphabet's order without a locale round trip per comparison.
QString collationKey(const QString& text);
