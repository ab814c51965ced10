#pragma once

#include <QByteArrayView>
#include <QStringView>
#include <QVariant>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

// A text value as a packed row holds it: UTF-16, or one byte per character when every
// character has a byte of its own (Russian and English letters, digits, the usual signs).
// Addresses are almost all such texts, and one byte halves what their Latin characters,
// digits and spaces would take in UTF-8 and what every character takes in UTF-16.
class PackedText
{
public:
    PackedText() = default;
    PackedText(QStringView wide) : m_wide(wide.utf16()), m_size(wide.size()) {}
    PackedText(const unsigned char* narrow, qsizetype size) : m_narrow(narrow), m_size(size) {}

    qsizetype size() const { return m_size; }
    bool isEmpty() const { return m_size == 0; }
    bool isNarrow() const { return m_narrow != nullptr; }
    // The bytes of a narrow text, the units of a wide one.
    const unsigned char* narrow() const { return m_narrow; }
    QStringView wide() const { return QStringView(m_wide, m_size); }
    char16_t at(qsizetype i) const { return m_narrow ? kWideOf[m_narrow[i]] : m_wide[i]; }
    QString toString() const;
    // Writes the UTF-16 units (size() of them) to out.
    void copyTo(char16_t* out) const;
    bool operator==(QStringView other) const;

    // The byte of a character, -1 when it has none.
    static int narrowByte(char16_t c);
    // The character of each byte: ASCII as itself, Ѐ..Џ at 0x80, ѐ..џ at 0x90, signs of
    // Russian texts at 0xA0, А..я at 0xC0.
    static constexpr std::array<char16_t, 256> kWideOf = [] {
        constexpr char16_t signs[32] = {
            0x00A0, 0x00AB, 0x00BB, 0x2116, 0x2013, 0x2014, 0x2026, 0x201C, 0x201D, 0x201E, 0x2018,
            0x2019, 0x00B0, 0x00A7, 0x00B1, 0x00B7, 0x2022, 0x00A9, 0x00AE, 0x2122, 0x20BD, 0x20AC,
            0x00D7, 0x00F7, 0x00B2, 0x00B3, 0x00BD, 0x00BC, 0x00AD, 0x2010, 0x2011, 0x2212};
        std::array<char16_t, 256> wide{};
        for (int b = 0; b < 0x80; ++b)
            wide[b] = char16_t(b);
        for (int i = 0; i < 16; ++i) {
            wide[0x80 + i] = char16_t(0x400 + i);
            wide[0x90 + i] = char16_t(0x450 + i);
        }
        for (int i = 0; i < 32; ++i)
            wide[0xA0 + i] = signs[i];
        for (int i = 0; i < 64; ++i)
            wide[0xC0 + i] = char16_t(0x410 + i);
        return wide;
    }();

private:
    const char16_t* m_wide = nullptr;
    const unsigned char* m_narrow = nullptr;
    qsizetype m_size = 0;
};

// The stored values of one row in a single allocation: a kind and an end per value, then the
// values themselves (texts as PackedText keeps them, numbers and dates as their raw bits). A list
// of QVariants costs a slot of 32 bytes and a heap block per text; at a hundred thousand rows that
// is most of the program's memory. Reading a value back gives the QVariant that was packed, texts
// may also be read in place.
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
    PackedText text(int slot) const;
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
        // reset(), add() of every value and take(): a builder kept for many rows packs
        // each without growing its buffers anew.
        PackedRow pack(const QVariantList& values);
        // Decodes UTF-8 into out (room for utf8.size() units) as QStringDecoder does, without
        // a byte order mark at the start; returns the units written.
        static std::size_t decodeShortUtf8(QByteArrayView utf8, char16_t* out);

    private:
        void close(std::uint16_t kind);
        void addText(const char16_t* units, std::size_t size);
        std::vector<char16_t> m_body;
        std::vector<char16_t> m_units; // a decoded text before it is packed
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
