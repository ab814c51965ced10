#include "data/cursor.h"

#include "data/collation.h"
#include "data/dataerror.h"
#include "data/fieldvalue.h"
#include "data/filterexpression.h"
#include "data/tablestore.h"

#include <algorithm>

// ---- helpers --------------------------------------------------------------------------

using FieldValue::fromStorage;
using FieldValue::toStorage;

namespace {

DataError closedError(const QString& table)
{
    return DataError(QStringLiteral("Таблица %1 закрыта: операция невозможна").arg(table));
}

} // namespace

// ---- Cursor ---------------------------------------------------------------------------

Cursor::Cursor(const TableDef& definition, QObject* parent) : QObject(parent), m_def(definition)
{
    for (int i = 0; i < m_def.fields.size(); ++i) {
        m_fieldIndex.insert(m_def.fields.at(i).name, i);
        m_fieldIndex.insert(m_def.fields.at(i).name.toLower(), i);
    }
}

Cursor::~Cursor() = default;

void Cursor::setStore(std::shared_ptr<TableStore> store)
{
    close();
    m_store = std::move(store);
}

int Cursor::fieldIndex(const QString& field) const
{
    // Exact spelling first: no lower-casing on the hot path of callbacks.
    const auto it = m_fieldIndex.constFind(field);
    if (it != m_fieldIndex.constEnd())
        return it.value();
    return m_fieldIndex.value(field.toLower(), -1);
}

void Cursor::requireOpen() const
{
    if (!isOpen())
        throw closedError(m_def.name);
}

void Cursor::open()
{
    if (isOpen())
        return;
    if (!m_store)
        throw closedError(m_def.name);
    m_store->open();
    try {
        // Map our stored fields onto the file's columns; a missing column is a damaged file.
        const QStringList columns = m_store->columns();
        m_storeColumnOf.clear();
        m_storedNames.clear();
        m_storedFields.clear();
        m_slotOf.clear();
        for (int i = 0; i < m_def.fields.size(); ++i) {
            const FieldDef& f = m_def.fields.at(i);
            int column = -1;
            if (f.kind == FieldKind::Stored) {
                for (int c = 0; c < columns.size(); ++c) {
                    if (columns.at(c).compare(f.name, Qt::CaseInsensitive) == 0)
                        column = c;
                }
                if (column < 0)
                    throw DataError(
                        QStringLiteral("Таблица %1: нет поля %2").arg(m_def.name, f.name));
                m_storedNames.append(columns.at(column));
                m_storedFields.append(i);
            }
            m_storeColumnOf.append(column);
            m_slotOf.append(column < 0 ? -1 : int(m_storedFields.size()) - 1);
        }
        m_fileIndexes = m_store->indexes();
        m_state = State::Browse;
        resolveFoldedFields();
        reload();
    } catch (...) {
        m_store->close();
        m_state = State::Inactive;
        m_storage.clear();
        m_order.clear();
        m_subset.clear();
        throw;
    }
    m_current = view().empty() ? -1 : 0;
    notifyReset();
    Q_EMIT stateChanged();
}

void Cursor::close()
{
    if (!isOpen())
        return;
    if (m_store)
        m_store->close();
    m_order.clear();
    m_subset.clear();
    m_storage.clear();
    m_current = -1;
    m_buffer.clear();
    m_editRow = nullptr;
    setState(State::Inactive);
    notifyReset();
}

void Cursor::reload()
{
    std::vector<std::unique_ptr<Row>> storage;
    const int slotCount = int(m_storedFields.size());
    PackedRow::Builder builder;
    m_store->loadAll([&](qint64 rowId, const TableStore::LoadedRow& stored) {
        builder.reset(slotCount);
        for (int i = 0; i < slotCount; ++i) {
            const FieldDef& def = m_def.fields.at(m_storedFields.at(i));
            const int column = m_storeColumnOf.at(m_storedFields.at(i));
            // Texts go from the file's bytes into the row without a QString of their own.
            QByteArrayView utf8;
            if ((def.type == FieldType::Text || def.type == FieldType::Memo) &&
                stored.utf8Text(column, &utf8))
                builder.addUtf8(utf8);
            else
                builder.add(fromStorage(def, stored.value(column)));
        }
        auto row = std::make_unique<Row>();
        row->rowId = rowId;
        row->values = builder.take();
        storage.push_back(std::move(row));
    });
    m_storage = std::move(storage);
    // The folded copies are made when a search first needs them, not at start.
    m_folded.clear();
    m_foldedReady = false;
    m_order.clear();
    m_order.reserve(m_storage.size());
    for (const auto& row : m_storage)
        m_order.push_back(row.get());
    sortRows();
    rebuildVisible();
}

bool Cursor::lessThan(const Row& a, const Row& b) const
{
    for (int i = 0; i < m_orderFields.size(); ++i) {
        const int field = m_orderFields.at(i);
        int cmp = 0;
        const FieldType type = m_def.fields.at(field).type;
        if (type == FieldType::Text || type == FieldType::Memo) {
            cmp = compareCollated(a.values.text(slot(field)), b.values.text(slot(field)));
        } else {
            const auto order =
                QVariant::compare(a.values.at(slot(field)), b.values.at(slot(field)));
            cmp = order == QPartialOrdering::Less ? -1 : order == QPartialOrdering::Greater ? 1 : 0;
        }
        if (cmp != 0)
            return m_orderDescending ? cmp > 0 : cmp < 0;
    }
    return a.rowId < b.rowId;
}

bool Cursor::orderedBefore(const Row* a, const Row* b) const
{
    return m_orderFields.isEmpty() ? a->rowId < b->rowId : lessThan(*a, *b);
}

void Cursor::sortRows()
{
    if (m_orderFields.isEmpty()) {
        std::sort(m_order.begin(), m_order.end(),
                  [](const Row* a, const Row* b) { return a->rowId < b->rowId; });
        return;
    }
    // Ordered by a text: every row's key goes into one block for the sort and is dropped
    // after it (kept with every row, keys would cost as much memory as the texts). The
    // first four characters of a key, as one number, decide most comparisons.
    const int first = m_orderFields.first();
    const FieldType type = m_def.fields.at(first).type;
    const bool byText = type == FieldType::Text || type == FieldType::Memo;
    struct Keyed
    {
        quint64 prefix;
        std::uint32_t from, size; // the key in `keys`
        Row* row;
    };
    std::vector<char16_t> keys;
    std::vector<Keyed> keyed;
    keyed.reserve(m_order.size());
    for (Row* row : m_order) {
        const auto from = std::uint32_t(keys.size());
        if (byText)
            appendCollationKey(row->values.text(slot(first)), keys);
        const auto size = std::uint32_t(keys.size() - from);
        quint64 prefix = 0;
        for (std::uint32_t i = 0; i < 4; ++i)
            prefix = (prefix << 16) | (i < size ? keys[from + i] : 0u);
        keyed.push_back({prefix, from, size, row});
    }
    const bool descending = m_orderDescending;
    const bool moreFields = m_orderFields.size() > 1;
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
        m_order[i] = keyed[i].row;
}

bool Cursor::passes(Row& row) const
{
    if (m_expression) {
        const bool ok = m_expression->matches(
            [&](int field) { return readValue(row.values, field).toString(); });
        if (!ok)
            return false;
    }
    if (m_filterCallback) {
        const RowRef ref(this, row.values, nullptr, row.folded);
        return m_filterCallback(ref);
    }
    return true;
}

void Cursor::rebuildVisible()
{
    m_subset.clear();
    m_untestedInView = false;
    m_useSubset = m_filtered || m_master;
    if (!m_useSubset)
        return;
    auto begin = m_order.begin();
    auto end = m_order.end();
    QVariant key;
    if (m_master) {
        m_detailStale = false;
        key = m_master->isOpen() && !m_master->isEmpty() ? m_master->value(m_masterField)
                                                         : QVariant();
        if (key.isNull()) {
            begin = end;
        } else if (!m_orderFields.isEmpty() && m_orderFields.first() == m_detailField) {
            // The detail rows of one master row are one run of the index.
            const qlonglong k = key.toLongLong();
            const int detailSlot = slot(m_detailField);
            auto keyOf = [detailSlot](const Row* r) {
                return r->values.at(detailSlot).toLongLong();
            };
            begin = std::lower_bound(begin, end, k,
                                     [&](const Row* r, qlonglong v) { return keyOf(r) < v; });
            end = std::upper_bound(begin, end, k,
                                   [&](qlonglong v, const Row* r) { return v < keyOf(r); });
        }
    }
    if (!m_master && m_filtered) {
        prepareFoldedTexts();
        // Rows are tested in the order they lie in memory, which is also the order of their
        // folded copies, and then picked in the view's order: a pass over every row at each
        // keystroke stays within what the processor can read ahead.
        for (const auto& row : m_storage)
            row->passed = passes(*row);
        for (Row* row : m_order) {
            if (row->passed)
                m_subset.push_back(row);
        }
        return;
    }
    for (auto it = begin; it != end; ++it) {
        if (m_master && !(*it)->values.equals(slot(m_detailField), key))
            continue;
        if (!m_filtered || passes(**it))
            m_subset.push_back(*it);
    }
}

void Cursor::ensureDetailRange() const
{
    if (m_master && m_detailStale && isOpen()) {
        auto* self = const_cast<Cursor*>(this);
        self->rebuildVisible();
        self->m_current = self->view().empty() ? -1 : 0;
    }
}

QVariant Cursor::calculated(const RowValues& values, int field) const
{
    if (!m_calc)
        return QString();
    // Calculated texts are made from the row each time they are read.
    QVariantList made(m_def.fields.size());
    RowRef ref(this, values, &made);
    m_calc(ref);
    const QVariant& v = made.at(field);
    return v.isNull() ? QVariant(QString()) : v;
}

QVariant Cursor::lookupValue(const Lookup& lookup, const RowValues& values) const
{
    Cursor* other = lookup.cursor;
    if (!other || !other->isOpen())
        return QString();
    const QVariant key = values.at(slot(fieldIndex(lookup.keyField)));
    if (key.isNull())
        return QString();
    const int keyField = other->fieldIndex(lookup.lookupKeyField);
    const int resultField = other->fieldIndex(lookup.resultField);
    for (const auto& row : other->m_storage) {
        if (row->values.equals(other->slot(keyField), key))
            return other->readValue(row->values, resultField);
    }
    return QString();
}

QVariant Cursor::readValue(const RowValues& values, int field) const
{
    const FieldDef& def = m_def.fields.at(field);
    if (def.kind == FieldKind::Lookup) {
        for (const Lookup& lookup : m_lookups) {
            if (lookup.field == field)
                return lookupValue(lookup, values);
        }
        return QString();
    }
    if (def.kind == FieldKind::Calculated)
        return calculated(values, field);
    QVariant v = values.at(slot(field));
    if (v.isNull()) {
        if (def.type == FieldType::Text || def.type == FieldType::Memo)
            return QString();
        if (def.type == FieldType::Boolean)
            return false;
    }
    return v;
}

Cursor::Row* Cursor::currentRow() const
{
    ensureDetailRange();
    const auto& rows = view();
    if (m_current < 0 || m_current >= int(rows.size()))
        return nullptr;
    return rows[m_current];
}

QVariant Cursor::value(int field) const
{
    requireOpen();
    if (field < 0 || field >= m_def.fields.size())
        throw DataError(QStringLiteral("Таблица %1: поле не найдено").arg(m_def.name));
    if (m_state == State::Edit || m_state == State::Insert)
        return readValue(m_buffer, field);
    if (const Row* row = currentRow())
        return readValue(row->values, field);
    const FieldType type = m_def.fields.at(field).type;
    return type == FieldType::Text || type == FieldType::Memo ? QVariant(QString()) : QVariant();
}

QVariant Cursor::value(const QString& field) const
{
    const int index = fieldIndex(field);
    if (index < 0)
        throw DataError(QStringLiteral("Таблица %1: поле не найдено: %2").arg(m_def.name, field));
    return value(index);
}

QString Cursor::text(const QString& field) const
{
    return value(field).toString();
}

QVariant Cursor::valueAt(int position, int field) const
{
    ensureDetailRange();
    const auto& rows = view();
    if (!isOpen() || position < 0 || position >= int(rows.size()) || field < 0 ||
        field >= m_def.fields.size())
        return QVariant();
    if (position == m_current && m_state == State::Edit)
        return readValue(m_buffer, field);
    return readValue(rows[position]->values, field);
}

void Cursor::setValue(const QString& field, const QVariant& value)
{
    requireOpen();
    const int index = fieldIndex(field);
    if (index < 0)
        throw DataError(QStringLiteral("Таблица %1: поле не найдено: %2").arg(m_def.name, field));
    if (m_state == State::Browse)
        edit();
    const FieldDef& def = m_def.fields.at(index);
    if (def.kind != FieldKind::Stored)
        throw DataError(QStringLiteral("Таблица %1: поле %2 вычисляется и не меняется")
                            .arg(m_def.name, def.name));
    m_buffer[slot(index)] = fromStorage(def, toStorage(def, value));
    m_modified = true;
    if (!controlsDisabled())
        Q_EMIT fieldChanged();
}

// ---- navigation -----------------------------------------------------------------------

bool Cursor::isEmpty() const
{
    ensureDetailRange();
    return !isOpen() || view().empty();
}

int Cursor::recordCount() const
{
    requireOpen();
    ensureDetailRange();
    return int(view().size());
}

int Cursor::recNo() const
{
    ensureDetailRange();
    return isOpen() && !view().empty() ? m_current : -1;
}

bool Cursor::eof() const
{
    ensureDetailRange();
    return !isOpen() || view().empty() || m_eof;
}

bool Cursor::bof() const
{
    ensureDetailRange();
    return !isOpen() || view().empty() || m_bof;
}

void Cursor::checkBrowseMode()
{
    if (m_state == State::Edit || m_state == State::Insert) {
        if (m_modified || m_state == State::Insert)
            post();
        else
            cancel();
    }
}

void Cursor::markDetailsStale()
{
    for (Cursor* detail : std::as_const(m_details))
        detail->m_detailStale = true;
}

void Cursor::setCurrent(int position)
{
    m_eof = false;
    m_bof = false;
    if (position == m_current)
        return;
    m_current = position;
    markDetailsStale();
    if (!controlsDisabled())
        Q_EMIT currentChanged();
}

void Cursor::first()
{
    requireOpen();
    checkBrowseMode();
    ensureDetailRange();
    setCurrent(view().empty() ? -1 : 0);
    m_bof = true;
}

void Cursor::last()
{
    requireOpen();
    checkBrowseMode();
    ensureDetailRange();
    setCurrent(view().empty() ? -1 : int(view().size()) - 1);
    m_eof = true;
}

void Cursor::next()
{
    requireOpen();
    checkBrowseMode();
    ensureDetailRange();
    if (m_current < int(view().size()) - 1)
        setCurrent(m_current + 1);
    else
        m_eof = true;
}

void Cursor::prior()
{
    requireOpen();
    checkBrowseMode();
    ensureDetailRange();
    if (m_current > 0)
        setCurrent(m_current - 1);
    else
        m_bof = true;
}

void Cursor::moveTo(int position)
{
    requireOpen();
    checkBrowseMode();
    ensureDetailRange();
    if (position >= 0 && position < int(view().size()))
        setCurrent(position);
}

bool Cursor::locate(const QString& field, const QVariant& value)
{
    requireOpen();
    checkBrowseMode();
    ensureDetailRange();
    const int index = fieldIndex(field);
    if (index < 0)
        throw DataError(QStringLiteral("Таблица %1: поле не найдено: %2").arg(m_def.name, field));
    const auto& rows = view();
    for (int i = 0; i < int(rows.size()); ++i) {
        if (readValue(rows[i]->values, index) == value) {
            setCurrent(i);
            return true;
        }
    }
    return false;
}

// ---- editing --------------------------------------------------------------------------

void Cursor::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    if (!controlsDisabled())
        Q_EMIT stateChanged();
}

void Cursor::insert()
{
    requireOpen();
    checkBrowseMode();
    m_buffer = QVariantList(m_storedFields.size());
    if (m_master && m_master->isOpen() && !m_master->isEmpty())
        m_buffer[slot(m_detailField)] = m_master->value(m_masterField);
    m_modified = false;
    m_editRow = nullptr;
    setState(State::Insert);
    if (m_afterInsert) {
        try {
            m_afterInsert(*this);
        } catch (...) {
            // A row whose key could not be given must not be stored later by a move.
            cancel();
            throw;
        }
    }
    const int key = keySlot();
    m_ruleKey = key >= 0 ? m_buffer.at(key) : QVariant();
}

int Cursor::keySlot() const
{
    const int field = m_def.keyField.isEmpty() ? -1 : fieldIndex(m_def.keyField);
    return field < 0 ? -1 : slot(field);
}

void Cursor::edit()
{
    requireOpen();
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    Row* row = currentRow();
    if (!row) {
        insert();
        return;
    }
    m_editRow = row;
    m_buffer = row->values.toList();
    m_modified = false;
    setState(State::Edit);
}

void Cursor::cancel()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    m_buffer.clear();
    m_editRow = nullptr;
    m_modified = false;
    setState(State::Browse);
    if (!controlsDisabled())
        Q_EMIT currentChanged();
}

int Cursor::viewPositionOf(const Row* row) const
{
    const auto& rows = view();
    if (m_current >= 0 && m_current < int(rows.size()) && rows[m_current] == row)
        return m_current;
    const auto it = std::find(rows.begin(), rows.end(), row);
    return it == rows.end() ? -1 : int(it - rows.begin());
}

void Cursor::detach(Row* row, int viewPosition)
{
    auto it = std::lower_bound(m_order.begin(), m_order.end(), row,
                               [this](const Row* x, const Row* r) { return orderedBefore(x, r); });
    while (it != m_order.end() && *it != row)
        ++it;
    if (it == m_order.end())
        it = std::find(m_order.begin(), m_order.end(), row);
    if (it != m_order.end())
        m_order.erase(it);
    if (m_useSubset && viewPosition >= 0)
        m_subset.erase(m_subset.begin() + viewPosition);
}

int Cursor::placeRow(Row* row)
{
    auto less = [this](const Row* x, const Row* r) { return orderedBefore(x, r); };
    auto at = m_order.insert(std::upper_bound(m_order.begin(), m_order.end(), row, less), row);
    if (!m_useSubset)
        return int(at - m_order.begin());
    // A stored row stays in view until the filter is evaluated anew, so a walk that
    // changes the filtered fields never skips the row after it.
    auto sat = m_subset.insert(std::upper_bound(m_subset.begin(), m_subset.end(), row, less), row);
    return int(sat - m_subset.begin());
}

void Cursor::post()
{
    requireOpen();
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    const bool inserting = m_state == State::Insert;

    int position = -1;
    bool moved = false;
    if (inserting) {
        QVariantList stored;
        stored.reserve(m_storedFields.size());
        for (int i = 0; i < m_storedFields.size(); ++i)
            stored.append(toStorage(m_def.fields.at(m_storedFields.at(i)), m_buffer.at(i)));
        QStringList columns;
        QVariantList values;
        const int key = keySlot();
        // A key the insert rule gave is taken again when the row is stored, in the same
        // transaction; a key the caller set stays as it is.
        const bool ruleKey = key >= 0 && !m_ruleKey.isNull() && m_buffer.at(key) == m_ruleKey;
        int keyPosition = -1;
        for (int i = 0; i < m_storedFields.size(); ++i) {
            const int field = m_storedFields.at(i);
            // An auto-increment key is numbered by the table itself.
            if (m_def.fields.at(field).type == FieldType::AutoIncrement && stored.at(i).isNull())
                continue;
            if (ruleKey && i == key)
                keyPosition = int(columns.size());
            columns.append(m_storedNames.at(i));
            values.append(stored.at(i));
        }
        qint64 rowId = 0;
        try {
            rowId = keyPosition >= 0 ? m_store->insertKeyed(columns, values, keyPosition)
                                     : m_store->insert(columns, values);
        } catch (const DataError&) {
            // The typed row stays pending so that it can be stored again or abandoned.
            rereadAfterFailedWrite();
            throw;
        }
        if (keyPosition >= 0) {
            stored[key] = values.at(keyPosition);
            m_buffer[key] = fromStorage(m_def.fields.at(m_storedFields.at(key)), stored.at(key));
        }
        auto owned = std::make_unique<Row>();
        Row* row = owned.get();
        row->rowId = rowId;
        QVariantList kept = m_buffer;
        for (int i = 0; i < m_storedFields.size(); ++i) {
            const int field = m_storedFields.at(i);
            kept[i] = m_def.fields.at(field).type == FieldType::AutoIncrement
                          ? QVariant(int(rowId))
                          : fromStorage(m_def.fields.at(field), stored.at(i));
        }
        row->values = PackedRow(kept);
        row->folded = m_foldedReady ? m_folded.add(row->values) : FoldedTexts::kNone;
        m_storage.push_back(std::move(owned));
        position = placeRow(row);
        m_untestedInView = m_untestedInView || (m_filtered && !m_master);
        moved = true;
    } else {
        Row* row = m_editRow;
        QStringList columns;
        QVariantList values;
        bool orderChanged = false;
        bool foldedChanged = false;
        for (int i = 0; i < m_storedFields.size(); ++i) {
            const int field = m_storedFields.at(i);
            if (!row->values.equals(i, m_buffer.at(i))) {
                columns.append(m_storedNames.at(i));
                // Only the changed values are converted: a bulk walk changes one or two.
                values.append(toStorage(m_def.fields.at(field), m_buffer.at(i)));
                orderChanged = orderChanged || m_orderFields.contains(field);
                foldedChanged = foldedChanged || m_folded.keeps(i);
            }
        }
        if (!columns.isEmpty()) {
            try {
                m_store->update(row->rowId, columns, values);
            } catch (const DataError&) {
                // The screen shows what the file holds: the edit that was not stored goes.
                discardAndReread();
                throw;
            }
        }
        position = viewPositionOf(row);
        if (orderChanged)
            detach(row, position);
        row->values = PackedRow(m_buffer);
        if (foldedChanged && m_foldedReady)
            m_folded.replace(row->folded, row->values);
        if (orderChanged) {
            position = placeRow(row);
            moved = true;
        }
    }
    m_buffer.clear();
    m_editRow = nullptr;
    m_modified = false;
    m_state = State::Browse;
    if (moved) {
        m_current = -2; // the row at this position is another one now
        setCurrent(position);
        notifyReset();
    } else if (!controlsDisabled()) {
        Q_EMIT rowUpdated(position);
        Q_EMIT currentChanged();
    }
    if (!controlsDisabled())
        Q_EMIT stateChanged();
    if (m_afterPost)
        m_afterPost(*this);
}

void Cursor::refresh()
{
    requireOpen();
    checkBrowseMode();
    if (m_store->changedUnderneath())
        rereadKeepingCurrent();
    else if (m_untestedInView)
        refilterKeepingCurrent();
}

void Cursor::discardAndReread()
{
    if (!isOpen())
        return;
    m_buffer.clear();
    m_editRow = nullptr;
    m_modified = false;
    m_state = State::Browse;
    rereadAfterFailedWrite();
    if (!controlsDisabled())
        Q_EMIT stateChanged();
}

void Cursor::rereadAfterFailedWrite()
{
    try {
        rereadKeepingCurrent();
    } catch (const DataError&) {
        // The failed write is the error reported; a file that cannot even be read again
        // shows up at the next command.
    }
}

void Cursor::rereadKeepingCurrent()
{
    const Row* current = currentRow();
    const qint64 currentId = current ? current->rowId : -1;
    reload();
    showKeepingCurrent(currentId);
}

void Cursor::refilterKeepingCurrent()
{
    const Row* current = currentRow();
    const qint64 currentId = current ? current->rowId : -1;
    rebuildVisible();
    markDetailsStale();
    showKeepingCurrent(currentId);
}

void Cursor::showKeepingCurrent(qint64 currentId)
{
    const auto& rows = view();
    int position = rows.empty() ? -1 : 0;
    for (int i = 0; i < int(rows.size()); ++i) {
        if (rows[i]->rowId == currentId) {
            position = i;
            break;
        }
    }
    m_current = position;
    notifyReset();
}

void Cursor::dropRow(Row* row)
{
    detach(row, m_current);
    if (m_foldedReady)
        m_folded.remove(row->folded);
    const auto it = std::find_if(m_storage.begin(), m_storage.end(),
                                 [row](const std::unique_ptr<Row>& r) { return r.get() == row; });
    if (it != m_storage.end())
        m_storage.erase(it);
    m_current = std::min(m_current, int(view().size()) - 1);
    notifyReset();
}

void Cursor::remove()
{
    requireOpen();
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    cancel();
    Row* row = currentRow();
    if (!row)
        throw DataError(QStringLiteral("Таблица %1 пуста: удалять нечего").arg(m_def.name));
    try {
        m_store->remove(row->rowId);
    } catch (const DataError&) {
        rereadAfterFailedWrite();
        throw;
    }
    dropRow(row);
}

void Cursor::removeWithDetail(Cursor& detail)
{
    requireOpen();
    detail.requireOpen();
    if (detail.m_master != this)
        throw DataError(QStringLiteral("Таблица %1 не подчинена таблице %2")
                            .arg(detail.tableName(), m_def.name));
    cancel();
    detail.cancel();
    Row* row = currentRow();
    if (!row)
        throw DataError(QStringLiteral("Таблица %1 пуста: удалять нечего").arg(m_def.name));
    const QVariant key = row->values.at(slot(detail.m_masterField));
    try {
        m_store->removeWithDetail(row->rowId, *detail.store(),
                                  detail.m_def.fields.at(detail.m_detailField).name, key);
    } catch (const DataError&) {
        rereadAfterFailedWrite();
        detail.rereadAfterFailedWrite();
        throw;
    }
    dropRow(row);
    detail.refresh(); // another connection wrote its file: this re-reads it
}

// ---- order and filter -----------------------------------------------------------------

void Cursor::applyOrder(const QStringList& fields, bool descending)
{
    QList<int> order;
    for (const QString& name : fields) {
        const int index = fieldIndex(name);
        if (index < 0)
            throw DataError(
                QStringLiteral("Таблица %1: поле не найдено: %2").arg(m_def.name, name));
        order.append(index);
    }
    m_orderFields = order;
    m_orderDescending = descending;
    if (!isOpen())
        return;
    checkBrowseMode();
    const Row* current = currentRow();
    sortRows();
    rebuildVisible();
    const int position = current ? viewPositionOf(current) : -1;
    m_current = position >= 0 ? position : (view().empty() ? -1 : 0);
    notifyReset();
}

void Cursor::setIndexName(const QString& name)
{
    requireOpen();
    if (name.isEmpty()) {
        applyOrder({}, false);
        m_indexName.clear();
        return;
    }
    for (const IndexDef& index : std::as_const(m_fileIndexes)) {
        if (index.name.compare(name, Qt::CaseInsensitive) == 0) {
            applyOrder(index.fields, index.descending);
            m_indexName = index.name;
            return;
        }
    }
    throw DataError(QStringLiteral("Таблица %1: индекс не найден: %2").arg(m_def.name, name));
}

void Cursor::setIndexFieldNames(const QString& field)
{
    applyOrder(field.isEmpty() ? QStringList() : QStringList{field}, false);
    m_indexName.clear();
}

void Cursor::setFilter(const QString& expression)
{
    std::unique_ptr<FilterExpression> parsed;
    if (!expression.trimmed().isEmpty())
        parsed =
            FilterExpression::parse(expression, [this](const QString& f) { return fieldIndex(f); });
    m_expression = std::move(parsed);
    m_filterText = expression;
    if (isOpen() && m_filtered)
        setFiltered(true);
}

void Cursor::setFiltered(bool on)
{
    if (!isOpen()) {
        m_filtered = on;
        return;
    }
    checkBrowseMode();
    m_filtered = on;
    rebuildVisible();
    m_current = view().empty() ? -1 : 0;
    markDetailsStale();
    m_bof = true;
    m_eof = view().empty();
    notifyReset();
}

void Cursor::narrowFilter()
{
    if (!isOpen() || !m_filtered || !m_useSubset || m_master) {
        setFiltered(true);
        return;
    }
    checkBrowseMode();
    prepareFoldedTexts();
    std::erase_if(m_subset, [this](Row* row) { return !passes(*row); });
    m_current = view().empty() ? -1 : 0;
    markDetailsStale(); // the current row changed: the detail rows follow it
    m_bof = true;
    m_eof = view().empty();
    notifyReset();
}

void Cursor::setFoldedFields(const QStringList& fields)
{
    m_foldedFieldNames = fields;
    // A closed cursor learns where its fields are stored when it opens.
    if (!isOpen())
        return;
    resolveFoldedFields();
    m_foldedReady = false;
}

void Cursor::prepareFoldedTexts()
{
    if (!isOpen() || m_foldedReady || m_folded.isEmpty())
        return;
    foldAllRows();
    m_foldedReady = true;
}

void Cursor::resolveFoldedFields()
{
    QList<int> slots;
    for (const QString& name : std::as_const(m_foldedFieldNames)) {
        const int index = fieldIndex(name);
        if (index < 0 || slot(index) < 0)
            throw DataError(
                QStringLiteral("Таблица %1: поле не хранится: %2").arg(m_def.name, name));
        slots.append(slot(index));
    }
    m_folded.setSlots(slots);
}

void Cursor::foldAllRows()
{
    m_folded.clear();
    if (m_folded.isEmpty())
        return;
    std::size_t bytes = 0;
    for (const auto& row : m_storage)
        bytes += m_folded.sizeOf(row->values);
    m_folded.reserve(m_storage.size(), bytes);
    for (const auto& row : m_storage)
        row->folded = m_folded.add(row->values);
}

void Cursor::setLookup(const QString& field, Cursor* lookupCursor, const QString& keyField,
                       const QString& lookupKeyField, const QString& resultField)
{
    m_lookups.append({fieldIndex(field), lookupCursor, keyField, lookupKeyField, resultField});
}

void Cursor::setMaster(Cursor* master, const QString& masterField, const QString& detailField)
{
    m_master = master;
    m_masterField = master->fieldIndex(masterField);
    m_detailField = fieldIndex(detailField);
    master->m_details.append(this);
    m_detailStale = true;
}

void Cursor::disableControls()
{
    ++m_disableCount;
}

void Cursor::enableControls()
{
    if (m_disableCount == 0)
        return;
    if (--m_disableCount == 0) {
        notifyReset();
        Q_EMIT stateChanged();
    }
}

void Cursor::notifyReset()
{
    markDetailsStale();
    if (controlsDisabled())
        return;
    Q_EMIT rowsReset();
    Q_EMIT currentChanged();
}
