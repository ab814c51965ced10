#include "data/foldedtexts.h"

#include "data/textfold.h"

#include <cstring>

namespace {

// TextFold::foldedByte of every character below 0x460: the letters of Russian and English
// texts and everything before them, looked up rather than worked out when a whole table is
// folded.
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

std::uint16_t readLength(const char* at)
{
    std::uint16_t length = 0;
    std::memcpy(&length, at, sizeof length);
    return length;
}

} // namespace

void FoldedTexts::setSlots(const QList<int>& slots)
{
    m_slots = slots;
    clear();
}

void FoldedTexts::clear()
{
    m_bytes.clear();
    m_offset.clear();
    m_wasted = 0;
}

std::size_t FoldedTexts::sizeOf(const RowValues& values) const
{
    std::size_t size = sizeof(std::uint16_t) * std::size_t(m_slots.size());
    for (const int slot : std::as_const(m_slots))
        size += std::min<std::size_t>(std::size_t(values.text(slot).size()), UINT16_MAX);
    return size;
}

std::uint32_t FoldedTexts::append(const RowValues& values)
{
    const auto offset = std::uint32_t(m_bytes.size());
    // New bytes are not cleared first: every one of them is written below.
    m_bytes.resize(m_bytes.size() + qsizetype(sizeOf(values)));
    char* lengthAt = m_bytes.data() + offset;
    char* out = lengthAt + sizeof(std::uint16_t) * std::size_t(m_slots.size());
    for (const int slot : std::as_const(m_slots)) {
        const PackedText text = values.text(slot);
        // Field sizes are far below 64 K characters; a longer text is searched in its start.
        const auto length = std::uint16_t(std::min<qsizetype>(text.size(), UINT16_MAX));
        if (const unsigned char* in = text.narrow()) {
            for (std::uint16_t i = 0; i < length; ++i)
                *out++ = char(kFoldedNarrow.bytes[in[i]]);
        } else {
            const char16_t* units = text.wide().utf16();
            for (std::uint16_t i = 0; i < length; ++i)
                *out++ = char(kFoldedByte(units[i]));
        }
        std::memcpy(lengthAt, &length, sizeof length);
        lengthAt += sizeof length;
    }
    return offset;
}

void FoldedTexts::reserve(std::size_t rows, std::size_t bytes)
{
    m_offset.reserve(rows);
    m_bytes.reserve(qsizetype(bytes));
}

std::uint32_t FoldedTexts::add(const RowValues& values)
{
    if (m_slots.isEmpty())
        return kNone;
    m_offset.push_back(append(values));
    return std::uint32_t(m_offset.size() - 1);
}

void FoldedTexts::replace(std::uint32_t row, const RowValues& values)
{
    if (m_slots.isEmpty() || row >= m_offset.size())
        return;
    const std::uint32_t old = m_offset[row];
    if (old != kNone)
        m_wasted += sizeAt(old);
    m_offset[row] = append(values);
    compactIfWasteful();
}

void FoldedTexts::remove(std::uint32_t row)
{
    if (row >= m_offset.size() || m_offset[row] == kNone)
        return;
    m_wasted += sizeAt(m_offset[row]);
    m_offset[row] = kNone;
    compactIfWasteful();
}

void FoldedTexts::compactIfWasteful()
{
    // Copying the live rows together again once half the block is dead keeps the block's
    // size bounded by twice what it holds.
    if (m_wasted < 65536 || m_wasted * 2 < std::size_t(m_bytes.size()))
        return;
    QByteArray packed;
    packed.reserve(m_bytes.size() - qsizetype(m_wasted));
    for (std::uint32_t& offset : m_offset) {
        if (offset == kNone)
            continue;
        const std::size_t size = sizeAt(offset);
        const std::size_t from = offset;
        offset = std::uint32_t(packed.size());
        packed.append(m_bytes.constData() + from, qsizetype(size));
    }
    m_bytes = std::move(packed);
    m_wasted = 0;
}

std::size_t FoldedTexts::sizeAt(std::uint32_t offset) const
{
    const char* at = m_bytes.constData() + offset;
    std::size_t size = sizeof(std::uint16_t) * std::size_t(m_slots.size());
    for (int k = 0; k < m_slots.size(); ++k)
        size += readLength(at + k * sizeof(std::uint16_t));
    return size;
}

std::string_view FoldedTexts::text(std::uint32_t row, int k) const
{
    if (row >= m_offset.size() || m_offset[row] == kNone || k < 0 || k >= m_slots.size())
        return {};
    const char* at = m_bytes.constData() + m_offset[row];
    std::size_t start = sizeof(std::uint16_t) * std::size_t(m_slots.size());
    for (int i = 0; i < k; ++i)
        start += readLength(at + i * sizeof(std::uint16_t));
    return {at + start, readLength(at + k * sizeof(std::uint16_t))};
}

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
