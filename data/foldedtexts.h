#pragma once

#include "data/packedrow.h"

#include <QStringView>

#include <string>
#include <string_view>

// A search over every row's texts at each keystroke, compared on folded one-byte characters
// (see TextFold::foldedByte) read from the rows' texts in place: no copy of the texts is
// kept for it.
namespace FoldedTexts {

// A needle folded that way; false when it has a character without a byte of its own (such
// a needle cannot be compared on folded bytes).
bool foldNeedle(QStringView needle, std::string* folded);
// Whether the text, folded, holds the folded needle.
bool contains(const PackedText& text, std::string_view foldedNeedle);

} // namespace FoldedTexts
