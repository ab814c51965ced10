#include "data/foldedtexts.h"

#include "data/textfold.h"

#include <cstring>

namespace {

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

std::uint32_t FoldedTexts::append(const RowValues& values)
{
    const auto offset = std::uint32_t(m_bytes.size());
    const std::size_t header = sizeof(std::uint16_t) * std::size_t(m_slots.size());
    m_bytes.resize(m_bytes.size() + header);
    std::size_t lengthAt = offset;
    for (const int slot : std::as_const(m_slots)) {
        const QStringView text = values.text(slot);
        // Field sizes are far below 64 K characters; a longer text is searched in its start.
        const auto length = std::uint16_t(std::min<qsizetype>(text.size(), UINT16_MAX));
        for (qsizetype i = 0; i < length; ++i)
            m_bytes.push_back(char(TextFold::foldedByte(text[i].unicode())));
        std::memcpy(m_bytes.data() + lengthAt, &length, sizeof length);
        lengthAt += sizeof length;
    }
    return offset;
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
    if (m_wasted < 65536 || m_wasted * 2 < m_bytes.size())
        return;
    std::string packed;
    packed.reserve(m_bytes.size() - m_wasted);
    for (std::uint32_t& offset : m_offset) {
        if (offset == kNone)
            continue;
        const std::size_t size = sizeAt(offset);
        const std::size_t from = offset;
        offset = std::uint32_t(packed.size());
        packed.append(m_bytes, from, size);
    }
    m_bytes = std::move(packed);
    m_wasted = 0;
}

std::size_t FoldedTexts::sizeAt(std::uint32_t offset) const
{
    const char* at = m_bytes.data() + offset;
    std::size_t size = sizeof(std::uint16_t) * std::size_t(m_slots.size());
    for (int k = 0; k < m_slots.size(); ++k)
        size += readLength(at + k * sizeof(std::uint16_t));
    return size;
}

std::string_view FoldedTexts::text(std::uint32_t row, int k) const
{
    if (row >= m_offset.size() || m_offset[row] == kNone || k < 0 || k >= m_slots.size())
        return {};
    const char* at = m_bytes.data() + m_offset[row];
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
