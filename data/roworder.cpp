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

    std::basic_string_view<Unit> key(const Keyed& k) const
    {
        return std::basic_string_view<Unit>(keys.data() + k.from, k.size);
    }
    // append(row, keys) appends the row's key; false gives up.
    template <typename Append> bool fill(const std::vector<CursorRow*>& rows, Append append)
    {
        constexpr std::uint32_t kPrefixUnits = 8 / sizeof(Unit);
        keyed.reserve(rows.size());
        for (CursorRow* row : rows) {
            const auto from = std::uint32_t(keys.size());
            if (!append(row, keys))
                return false;
            const auto size = std::uint32_t(keys.size() - from);
            quint64 prefix = 0;
            for (std::uint32_t i = 0; i < kPrefixUnits; ++i) {
                const quint64 unit =
                    i < size ? quint64(std::make_unsigned_t<Unit>(keys[from + i])) : 0u;
                prefix = (prefix << (8 * sizeof(Unit))) | unit;
            }
            keyed.push_back({prefix, from, size, row});
        }
        return true;
    }
};

// Sorts the rows by their keys; equal keys fall to `tie` (the row id or the further fields).
template <typename Unit, typename Tie>
void sortByKeys(std::vector<CursorRow*>& rows, SortKeys<Unit>& keys, bool descending,
                const Tie& tie)
{
    using Keyed = typename SortKeys<Unit>::Keyed;
    std::sort(keys.keyed.begin(), keys.keyed.end(), [&](const Keyed& a, const Keyed& b) {
        if (a.prefix != b.prefix)
            return descending ? a.prefix > b.prefix : a.prefix < b.prefix;
        const int cmp = keys.key(a).compare(keys.key(b));
        if (cmp != 0)
            return descending ? cmp > 0 : cmp < 0;
        return tie(*a.row, *b.row);
    });
    for (std::size_t i = 0; i < keys.keyed.size(); ++i)
        rows[i] = keys.keyed[i].row;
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
        std::sort(rows.begin(), rows.end(),
                  [](const CursorRow* a, const CursorRow* b) { return a->rowId < b->rowId; });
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
