#pragma once

#include "data/rowvalues.h"

#include <QByteArray>
#include <QList>
#include <QStringView>
#include <QVariant>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Folded one-byte copies (see TextFold::foldedByte) of some text fields of every row, kept
// one row after another in a single block: a search over every row then reads memory in
// order instead of chasing each row's strings. A row is known by the number add() gave it.
class FoldedTexts
{
public:
    static constexpr std::uint32_t kNone = UINT32_MAX;

    // The slots of the row values to keep; clears the store.
    void setSlots(const QList<int>& slots);
    bool isEmpty() const { return m_slots.isEmpty(); }
    int fieldCount() const { return int(m_slots.size()); }
    bool keeps(int slot) const { return m_slots.contains(slot); }

    void clear();
    // Room for this many rows whose copies take this many bytes (sizeOf() each).
    void reserve(std::size_t rows, std::size_t bytes);
    std::size_t sizeOf(const RowValues& values) const;
    std::uint32_t add(const RowValues& values);
    // The row's texts changed: its copy is made again.
    void replace(std::uint32_t row, const RowValues& values);
    void remove(std::uint32_t row);

    // The folded text of the k-th kept field of the row.
    std::string_view text(std::uint32_t row, int k) const;

    // A needle folded the same way; false when it has a character without a byte of its own
    // (such a needle cannot be compared on the folded copies).
    static bool foldNeedle(QStringView needle, std::string* folded);

private:
    std::uint32_t append(const RowValues& values);
    std::size_t sizeAt(std::uint32_t offset) const;
    void compactIfWasteful();

    QList<int> m_slots;
    QByteArray m_bytes;                  // per row: one uint16 length per field, then the texts
    std::vector<std::uint32_t> m_offset; // row -> offset into m_bytes, kNone when removed
    std::size_t m_wasted = 0;            // bytes of replaced or removed copies
};
