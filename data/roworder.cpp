#include "data/roworder.h"

#include "data/collation.h"
#include "data/fielddef.h"

#include <QStringView>
#include <QVarLengthArray>
#include <QVariant>

#include <algorithm>
#include <array>
#include <string_view>
#include <type_traits>
#include <utility>

namespace {

// A packed text as UTF-16 for the collation, decoded into `units` when it is narrow.
QStringView unitsOf(const PackedText& text, QVarLengthArray<char16_t, 256>& units)
{
    if (!text.isNarrow())
        return text.wide();
    units.resize(text.size());
    text.copyTo(units.data());
    return QStringView(units.data(), units.size());
}

// The collation key of each narrow character as one byte, ranked so that byte keys compare
// as the UTF-16 keys do; -1 for a character whose key is not one character.
struct NarrowKeyBytes
{
    NarrowKeyBytes()
    {
        std::array<char16_t, 256> keyOf{};
        std::vector<char16_t> ranked;
        for (std::size_t b = 0; b < 256; ++b) {
            const QString key = collationKey(QString(QChar(PackedText::kWideOf[b])));
            byteOf[b] = key.size() == 1 ? 0 : -1;
            keyOf[b] = key.size() == 1 ? key.at(0).unicode() : 0;
            if (key.size() == 1)
                ranked.push_back(keyOf[b]);
        }
        std::sort(ranked.begin(), ranked.end());
        for (std::size_t b = 0; b < 256; ++b) {
            if (byteOf[b] == 0)
                byteOf[b] =
                    int(std::lower_bound(ranked.begin(), ranked.end(), keyOf[b]) - ranked.begin());
        }
    }
    std::array<int, 256> byteOf{};
};

// Appends the byte key of a narrow text; false for any other text.
bool appendNarrowKey(const PackedText& text, std::vector<char>& keys)
{
    static const NarrowKeyBytes kKeyBytes;
    const unsigned char* in = text.narrow();
    if (!in && !text.isEmpty())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int byte = kKeyBytes.byteOf[in[i]];
        if (byte < 0)
            return false;
        keys.push_back(char(byte));
    }
    return true;
}

// Every row's key in one block, with the first 64 bits of each as one number that decides
// most comparisons.
template <typename Unit> struct SortKeys
{
    struct Keyed
    {
        quint64 prefix;
        std::uint32_t from, size; // the key in `keys`
        CursorRow* row;
    };
    std::vector<Unit> keys;
    std::vector<Keyed> keyed;

    static constexpr std::uint32_t kPrefixUnits = 8 / sizeof(Unit);

    std::basic_string_view<Unit> key(const Keyed& k) const
    {
        return std::basic_string_view<Unit>(keys.data() + k.from, k.size);
    }
    // The units of a key from `offset` on as one number, padded with zeros: numbers compare
    // as those units do.
    quint64 prefixAt(const Keyed& k, std::uint32_t offset) const
    {
        quint64 prefix = 0;
        for (std::uint32_t i = offset; i < offset + kPrefixUnits; ++i) {
            const quint64 unit =
                i < k.size ? quint64(std::make_unsigned_t<Unit>(keys[k.from + i])) : 0u;
            prefix = (prefix << (8 * sizeof(Unit))) | unit;
        }
        return prefix;
    }
    // append(row, keys) appends the row's key; false gives up.
    template <typename Append> bool fill(const std::vector<CursorRow*>& rows, Append append)
    {
        keyed.reserve(rows.size());
        for (CursorRow* row : rows) {
            const auto from = std::uint32_t(keys.size());
            if (!append(row, keys))
                return false;
            Keyed k{0, from, std::uint32_t(keys.size() - from), row};
            k.prefix = prefixAt(k, 0);
            keyed.push_back(k);
        }
        return true;
    }
};

// Sorts keyed rows by their prefixes, a byte at a time from the last (a radix sort: a few
// passes over the rows however alike their texts are); keeps the order of equal prefixes.
template <typename Keyed>
void sortByPrefix(Keyed* first, Keyed* last, std::vector<Keyed>& scratch, bool descending)
{
    const auto count = std::size_t(last - first);
    scratch.resize(std::max(scratch.size(), count));
    Keyed* from = first;
    Keyed* to = scratch.data();
    for (int shift = 0; shift < 64; shift += 8) {
        const auto digit = [&](const Keyed& k) {
            return std::size_t(((descending ? ~k.prefix : k.prefix) >> shift) & 0xff);
        };
        std::array<std::size_t, 256> start{};
        for (const Keyed* k = from; k != from + count; ++k)
            ++start[digit(*k)];
        // A byte that every row has alike orders nothing.
        if (std::find(start.begin(), start.end(), count) != start.end())
            continue;
        std::size_t at = 0;
        for (std::size_t& n : start)
            at += std::exchange(n, at);
        for (const Keyed* k = from; k != from + count; ++k)
            to[start[digit(*k)]++] = *k;
        std::swap(from, to);
    }
    if (from != first)
        std::copy(from, from + count, first);
}

// Sorts rows whose keys agree before `offset`: by the next units of their keys while many rows
// share them, then by whole keys and `less`.
template <typename Unit, typename Less>
void sortRun(typename SortKeys<Unit>::Keyed* first, typename SortKeys<Unit>::Keyed* last,
             std::uint32_t offset, SortKeys<Unit>& keys,
             std::vector<typename SortKeys<Unit>::Keyed>& scratch, bool descending,
             const Less& less)
{
    using Keyed = typename SortKeys<Unit>::Keyed;
    constexpr std::ptrdiff_t kFewRows = 32;
    const bool keysGoOn = std::any_of(first, last, [&](const Keyed& k) { return k.size > offset; });
    if (last - first <= kFewRows || !keysGoOn) {
        std::sort(first, last, less);
        return;
    }
    if (offset > 0) {
        for (Keyed* k = first; k != last; ++k)
            k->prefix = keys.prefixAt(*k, offset);
    }
    sortByPrefix(first, last, scratch, descending);
    for (Keyed* run = first; run != last;) {
        Keyed* end =
            std::find_if(run + 1, last, [&](const Keyed& k) { return k.prefix != run->prefix; });
        if (end - run > 1)
            sortRun(run, end, offset + SortKeys<Unit>::kPrefixUnits, keys, scratch, descending,
                    less);
        run = end;
    }
}

// Sorts the rows by their keys; equal keys fall to `tie` (the row id or the further fields).
template <typename Unit, typename Tie>
void sortByKeys(std::vector<CursorRow*>& rows, SortKeys<Unit>& keys, bool descending,
                const Tie& tie)
{
    using Keyed = typename SortKeys<Unit>::Keyed;
    std::vector<Keyed>& keyed = keys.keyed;
    const auto less = [&](const Keyed& a, const Keyed& b) {
        const int cmp = keys.key(a).compare(keys.key(b));
        if (cmp != 0)
            return descending ? cmp > 0 : cmp < 0;
        return tie(*a.row, *b.row);
    };
    std::vector<Keyed> scratch;
    sortRun(keyed.data(), keyed.data() + keyed.size(), 0, keys, scratch, descending, less);
    for (std::size_t i = 0; i < keyed.size(); ++i)
        rows[i] = keyed[i].row;
}

} // namespace

void RowOrder::setFields(const QList<int>& fields, bool descending)
{
    m_fields = fields;
    m_descending = descending;
}

bool RowOrder::lessThan(const CursorRow& a, const CursorRow& b) const
{
    for (int i = 0; i < m_fields.size(); ++i) {
        const int field = m_fields.at(i);
        int cmp = 0;
        const FieldType type = m_def.fields.at(field).type;
        if (type == FieldType::Text || type == FieldType::Memo) {
            QVarLengthArray<char16_t, 256> x, y;
            cmp = compareCollated(unitsOf(a.values.text(slot(field)), x),
                                  unitsOf(b.values.text(slot(field)), y));
        } else {
            const auto order =
                QVariant::compare(a.values.at(slot(field)), b.values.at(slot(field)));
            cmp = order == QPartialOrdering::Less ? -1 : order == QPartialOrdering::Greater ? 1 : 0;
        }
        if (cmp != 0)
            return m_descending ? cmp > 0 : cmp < 0;
    }
    return a.rowId < b.rowId;
}

bool RowOrder::before(const CursorRow* a, const CursorRow* b) const
{
    return m_fields.isEmpty() ? a->rowId < b->rowId : lessThan(*a, *b);
}

void RowOrder::sort(std::vector<CursorRow*>& rows) const
{
    if (m_fields.isEmpty()) {
        // Rows read from the file come in this order already.
        const auto byId = [](const CursorRow* a, const CursorRow* b) {
            return a->rowId < b->rowId;
        };
        if (!std::is_sorted(rows.begin(), rows.end(), byId))
            std::sort(rows.begin(), rows.end(), byId);
        return;
    }
    // Ordered by a text: every row's key goes into one block for the sort and is dropped
    // after it (kept with every row, keys would cost as much memory as the texts). Keys of
    // narrow texts are one byte a character; a text with other characters has every key
    // made in UTF-16 instead.
    const int first = m_fields.first();
    const FieldType type = m_def.fields.at(first).type;
    const bool byText = type == FieldType::Text || type == FieldType::Memo;
    const bool moreFields = m_fields.size() > 1;
    // Rows whose keys are equal: by the row id when the text is the only field, else by
    // the further fields.
    const auto tie = [&](const CursorRow& a, const CursorRow& b) {
        return byText && !moreFields ? a.rowId < b.rowId : lessThan(a, b);
    };
    if (byText) {
        SortKeys<char> narrow;
        if (narrow.fill(rows, [&](const CursorRow* row, std::vector<char>& keys) {
                return appendNarrowKey(row->values.text(slot(first)), keys);
            })) {
            sortByKeys(rows, narrow, m_descending, tie);
            return;
        }
    }
    SortKeys<char16_t> wide;
    QVarLengthArray<char16_t, 256> units;
    wide.fill(rows, [&](const CursorRow* row, std::vector<char16_t>& keys) {
        if (byText)
            appendCollationKey(unitsOf(row->values.text(slot(first)), units), keys);
        return true;
    });
    sortByKeys(rows, wide, m_descending, tie);
}

int RowOrder::place(std::vector<CursorRow*>& rows, CursorRow* row) const
{
    auto less = [this](const CursorRow* x, const CursorRow* r) { return before(x, r); };
    const auto at = rows.insert(std::upper_bound(rows.begin(), rows.end(), row, less), row);
    return int(at - rows.begin());
}

void RowOrder::take(std::vector<CursorRow*>& rows, const CursorRow* row) const
{
    auto it =
        std::lower_bound(rows.begin(), rows.end(), row,
                         [this](const CursorRow* x, const CursorRow* r) { return before(x, r); });
    while (it != rows.end() && *it != row)
        ++it;
    if (it == rows.end())
        it = std::find(rows.begin(), rows.end(), row);
    if (it != rows.end())
        rows.erase(it);
}
