#include "data/foldedtexts.h"

#include "data/textfold.h"

namespace {

// TextFold::foldedByte of every character below 0x460: the letters of Russian and English
// texts and everything before them, looked up rather than worked out when every row is
// searched.
struct FoldedByteTable
{
    static constexpr char16_t kSize = 0x460;
    FoldedByteTable()
    {
        for (char16_t c = 0; c < kSize; ++c)
            bytes[c] = TextFold::foldedByte(c);
    }
    unsigned char operator()(char16_t c) const
    {
        return c < kSize ? bytes[c] : TextFold::foldedByte(c);
    }
    unsigned char bytes[kSize];
};

const FoldedByteTable kFoldedByte;

// The same for the bytes of narrow texts.
struct FoldedNarrowTable
{
    FoldedNarrowTable()
    {
        for (int b = 0; b < 256; ++b)
            bytes[b] = TextFold::foldedByte(PackedText::kWideOf[std::size_t(b)]);
    }
    unsigned char bytes[256];
};

const FoldedNarrowTable kFoldedNarrow;

// Whether the units, each folded, hold the folded needle.
template <typename Unit, typename Fold>
bool holds(const Unit* units, qsizetype size, std::string_view foldedNeedle, const Fold& fold)
{
    const auto n = qsizetype(foldedNeedle.size());
    const auto* needle = reinterpret_cast<const unsigned char*>(foldedNeedle.data());
    for (qsizetype i = 0; i + n <= size; ++i) {
        qsizetype j = 0;
        while (j < n && fold(units[i + j]) == needle[j])
            ++j;
        if (j == n)
            return true;
    }
    return false;
}

} // namespace

bool FoldedTexts::foldNeedle(QStringView needle, std::string* folded)
{
    folded->clear();
    folded->reserve(std::size_t(needle.size()));
    for (const QChar ch : needle) {
        const unsigned char byte = TextFold::foldedByte(ch.unicode());
        if (byte == TextFold::kOtherByte)
            return false;
        folded->push_back(char(byte));
    }
    return true;
}

bool FoldedTexts::contains(const PackedText& text, std::string_view foldedNeedle)
{
    if (const unsigned char* in = text.narrow())
        return holds(in, text.size(), foldedNeedle,
                     [](unsigned char b) { return kFoldedNarrow.bytes[b]; });
    return holds(text.wide().utf16(), text.size(), foldedNeedle, kFoldedByte);
}
