#include "data/roworder.h"

#include "data/collation.h"
#include "data/fielddef.h"

#include <QStringView>
#include <QVarLengthArray>
#include <QVariant>

#include <algorithm>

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
    // after it (kept with every row, keys would cost as much memory as the texts). The
    // first four characters of a key, as one number, decide most comparisons.
    const int first = m_fields.first();
    const FieldType type = m_def.fields.at(first).type;
    const bool byText = type == FieldType::Text || type == FieldType::Memo;
    struct Keyed
    {
        quint64 prefix;
        std::uint32_t from, size; // the key in `keys`
        CursorRow* row;
    };
    std::vector<char16_t> keys;
    std::vector<Keyed> keyed;
    keyed.reserve(rows.size());
    QVarLengthArray<char16_t, 256> units;
    for (CursorRow* row : rows) {
        const auto from = std::uint32_t(keys.size());
        if (byText)
            appendCollationKey(unitsOf(row->values.text(slot(first)), units), keys);
        const auto size = std::uint32_t(keys.size() - from);
        quint64 prefix = 0;
        for (std::uint32_t i = 0; i < 4; ++i)
            prefix = (prefix << 16) | (i < size ? keys[from + i] : 0u);
        keyed.push_back({prefix, from, size, row});
    }
    const bool descending = m_descending;
    const bool moreFields = m_fields.size() > 1;
    std::sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
        if (a.prefix != b.prefix)
            return descending ? a.prefix > b.prefix : a.prefix < b.prefix;
        if (byText) {
            const auto view = [&](const Keyed& k) {
                return QStringView(keys.data() + k.from, qsizetype(k.size));
            };
            const int cmp = view(a).compare(view(b));
            if (cmp != 0)
                return descending ? cmp > 0 : cmp < 0;
            if (!moreFields)
                return a.row->rowId < b.row->rowId;
        }
        return lessThan(*a.row, *b.row);
    });
    for (std::size_t i = 0; i < keyed.size(); ++i)
        rows[i] = keyed[i].row;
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
