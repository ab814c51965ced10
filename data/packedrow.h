#pragma once

#include <QByteArrayView>
#include <QStringView>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <vector>

// The stored values of one row in a single allocation: a kind and an end per value, then the
// values themselves (texts as UTF-16, numbers and dates as their raw bits). A list of
// QVariants costs a slot of 32 bytes and a heap block per text; at a hundred thousand rows
// that is most of the program's memory. Reading a value back gives the QVariant that was
// packed, texts may also be read in place.
class PackedRow
{
public:
    PackedRow() = default;
    explicit PackedRow(const QVariantList& values);
    PackedRow(const PackedRow& other);
    PackedRow& operator=(const PackedRow& other);
    PackedRow(PackedRow&&) noexcept = default;
    PackedRow& operator=(PackedRow&&) noexcept = default;

    int size() const { return m_data ? m_data[0] & kCountMask : 0; }
    QVariant at(int slot) const;
    QVariantList toList() const;
    // The text of a text value, in place; empty for other values.
    QStringView text(int slot) const;
    bool isText(int slot) const;
    // Whether at(slot) == value, without making the QVariant for a text.
    bool equals(int slot, const QVariant& value) const;

    // Packs a row value by value, reusing its scratch space from row to row: a table is
    // loaded without a temporary QVariant per text.
    class Builder
    {
    public:
        void reset(int slotCount);
        void addUtf8(QByteArrayView utf8);
        void add(const QVariant& value);
        PackedRow take() const;
        // Decodes UTF-8 into out (room for utf8.size() units) as QStringDecoder does, without
        // a byte order mark at the start; returns the units written.
        static std::size_t decodeShortUtf8(QByteArrayView utf8, char16_t* out);

    private:
        void close(std::uint16_t kind);
        std::vector<char16_t> m_body;
        std::vector<std::uint16_t> m_kinds;
        std::vector<std::uint32_t> m_ends;
    };

private:
    static constexpr char16_t kCountMask = 0x7fff;
    static constexpr char16_t kWideEnds = 0x8000; // ends take two units each
    static constexpr std::uint16_t kNullFlag = 0x8000;

    std::uint16_t kind(int slot) const { return m_data[1 + slot]; }
    bool wideEnds() const { return m_data[0] & kWideEnds; }
    std::uint32_t endOf(int slot) const;
    const char16_t* body() const;
    std::uint32_t begin(int slot) const { return slot == 0 ? 0 : endOf(slot - 1); }
    std::size_t unitCount() const;

    std::unique_ptr<char16_t[]> m_data;
};
