/*
 * Keeps a table's rows in memory as packed values. One order vector covers all rows, and when a
 * filter or a master link is on, a subset vector is the view; positions such as recNo, moveTo and
 * valueAt index that view. Rows come from a TableStore on open and on every re-read, go back to it
 * on post and remove, and other writers' changes are merged in by takeOutsideChanges. Edits go
 * through an edit buffer: setValue enters Edit, or Insert when there is no current row, and every
 * move first posts or cancels through checkBrowseMode. Signals are held while controls are
 * disabled and sent once enableControls brings the count back to zero.
 */
#include "data/cursor.h"

#include "data/dataerror.h"
#include "data/fieldvalue.h"
#include "data/tablestore.h"

#include <QHash>
#include <QSet>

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
    // Each field can be found by its exact name or by its lower-cased name. Of two fields whose
    // names differ only in case, the later one overwrites the earlier one's lower-case entry.
    for (int i = 0; i < m_def.fields.size(); ++i) {
        m_fieldIndex.insert(m_def.fields.at(i).name, i);
        m_fieldIndex.insert(m_def.fields.at(i).name.toLower(), i);
    }
    if (!m_def.keyField.isEmpty())
        m_keyField = fieldIndex(m_def.keyField);
}

Cursor::~Cursor() = default;

void Cursor::setStore(std::shared_ptr<TableStore> store)
{
    // Closing first drops the old store's rows and sends a reset before the new store takes over.
    close();
    m_store = std::move(store);
}

int Cursor::fieldIndex(const QString& field) const
{
    // Exact spelling first: no lower-casing on the hot path of callbacks.
    const auto it = m_fieldIndex.constFind(field);
    if (it != m_fieldIndex.constEnd())
        return it.value();
    // The lower-case form is the fallback, so any spelling whose lower case matches a field's name
    // finds it; anything else gives -1.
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
    // The store stays open from here on; any failure below closes it again in the catch, leaving
    // the cursor Inactive with no rows before the error is rethrown.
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
                // Names are compared without case, and when two columns match, the last one wins.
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
            // m_storeColumnOf has one entry per field, -1 for a field that is not stored, and
            // m_slotOf gives each stored field its place in a packed row. Example: stored A,
            // calculated B and stored C get slots 0, -1 and 1.
            m_storeColumnOf.append(column);
            m_slotOf.append(column < 0 ? -1 : int(m_storedFields.size()) - 1);
        }
        m_fileIndexes = m_store->indexes();
        // When streaming was asked for and the store reads in order, reload loads no rows, so
        // storage starts empty.
        m_streamed = m_streamAsked && m_store->readsInOrder();
        m_state = State::Browse;
        reload();
    } catch (...) {
        m_store->close();
        m_state = State::Inactive;
        m_streamed = false;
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
    m_streamed = false;
    m_current = -1;
    m_buffer.clear();
    setState(State::Inactive);
    notifyReset();
}

// Builds one packed row with a slot per stored field, in m_storedFields order. Text and memo
// columns go in as raw UTF-8 when the store can give them; every other value goes in after
// fromStorage. The caller reuses the builder from row to row.
PackedRow Cursor::packRow(const TableStore::LoadedRow& stored, PackedRow::Builder& builder) const
{
    const int slotCount = int(m_storedFields.size());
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
    return builder.take();
}

void Cursor::reload()
{
    // Rows are built into a local vector and moved in only after loadAll returns, so a load that
    // throws leaves the earlier rows untouched.
    std::vector<std::unique_ptr<Row>> storage;
    PackedRow::Builder builder;
    // A full reload reads every row as it is stored, so nothing from another writer is still held
    // back.
    m_outsideHeld = false;
    if (!m_streamed) {
        m_store->loadAll([&](qint64 rowId, const TableStore::LoadedRow& stored) {
            auto row = std::make_unique<Row>();
            row->rowId = rowId;
            row->values = packRow(stored, builder);
            storage.push_back(std::move(row));
        });
    }
    m_storage = std::move(storage);
    m_order.clear();
    m_order.reserve(m_storage.size());
    for (const auto& row : m_storage)
        m_order.push_back(row.get());
    m_rowOrder.sort(m_order);
    rebuildVisible();
}

bool Cursor::passes(const Row& row) const
{
    return m_filter.passes(RowRef(this, row.values));
}

void Cursor::rebuildVisible()
{
    m_subset.clear();
    m_untestedInView = false;
    const bool filtered = m_filter.isOn();
    const bool master = m_link.hasMaster();
    // Without a filter or a master link, the order itself is the view and m_subset stays empty.
    m_useSubset = filtered || master;
    if (!m_useSubset)
        return;
    if (!master) {
        // Rows are tested in the order they were loaded, which is mostly the order they lie
        // in memory, and then picked in the view's order: a pass over every row at each
        // keystroke stays within what the processor can read ahead.
        for (const auto& row : m_storage)
            row->passed = passes(*row);
        for (Row* row : m_order) {
            if (row->passed)
                m_subset.push_back(row);
        }
        return;
    }
    // The detail view is rebuilt for the master's current key, so it is no longer stale.
    m_link.setStale(false);
    const QVariant key = m_link.masterKey();
    const int detailSlot = slot(m_link.detailField());
    // candidates narrows the search to a range of the order. The last argument says whether the
    // order leads with the detail field. Every candidate is still checked with equals below, so
    // the range may be wider than the matches.
    const auto [begin, end] = m_link.candidates(
        m_order, key, detailSlot,
        !m_rowOrder.byRowId() && m_rowOrder.leadingField() == m_link.detailField());
    for (auto it = begin; it != end; ++it) {
        if (!(*it)->values.equals(detailSlot, key))
            continue;
        if (!filtered || passes(**it))
            m_subset.push_back(*it);
    }
}

void Cursor::ensureDetailRange() const
{
    if (m_link.hasMaster() && m_link.isStale() && isOpen()) {
        // Readers are const but may find the detail rows stale; the rebuild changes only which
        // rows are in view, so constness is cast away. The current row moves to the first detail
        // row.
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
    // m_calc fills `made` through the RowRef. Only the field that was asked for is returned, and a
    // null becomes an empty text.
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
    // The scan goes over the other cursor's storage, not its view, so a filter on that table does
    // not hide lookup results. The first matching row wins, and no match reads as empty text.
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
    // A null text or memo reads as an empty string and a null boolean as false; nulls of other
    // types stay null.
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
    // In Edit and Insert the values come from the buffer, so bound controls show what has been
    // typed but not yet posted.
    if (m_state == State::Edit || m_state == State::Insert)
        return readValue(m_buffer.values(), field);
    if (const Row* row = currentRow())
        return readValue(row->values, field);
    // With no current row, a text reads as empty and any other type as a null QVariant.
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
    // Only Edit reads the buffer for the current position; in Insert the new row is not in the
    // view until it is posted, so every position shows stored values.
    if (position == m_current && m_state == State::Edit)
        return readValue(m_buffer.values(), field);
    return readValue(rows[position]->values, field);
}

void Cursor::setValue(const QString& field, const QVariant& value)
{
    requireOpen();
    const int index = fieldIndex(field);
    if (index < 0)
        throw DataError(QStringLiteral("Таблица %1: поле не найдено: %2").arg(m_def.name, field));
    setValue(index, value);
}

void Cursor::setValue(int index, const QVariant& value)
{
    requireOpen();
    if (index < 0 || index >= m_def.fields.size())
        throw DataError(QStringLiteral("Таблица %1: поле не найдено").arg(m_def.name));
    // Writing a field while browsing puts the current row into edit; with no current row, edit
    // inserts one instead.
    if (m_state == State::Browse)
        edit();
    const FieldDef& def = m_def.fields.at(index);
    if (def.kind != FieldKind::Stored)
        throw DataError(QStringLiteral("Таблица %1: поле %2 вычисляется и не меняется")
                            .arg(m_def.name, def.name));
    // The value goes to storage form and back, so the buffer holds what post will write rather
    // than what was given.
    m_buffer.set(slot(index), fromStorage(def, toStorage(def, value)));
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
        // An insert is always posted, even when nothing was typed; an edit with no change is
        // cancelled, so leaving a row never writes it for nothing.
        if (m_buffer.isModified() || m_state == State::Insert)
            post();
        else
            cancel();
    }
}

void Cursor::setCurrent(int position)
{
    // Every move clears both edge flags; first and last set theirs after this call.
    m_eof = false;
    m_bof = false;
    // A move to the same position sends no signal and leaves the detail rows as they are.
    if (position == m_current)
        return;
    m_current = position;
    m_link.markDetailsStale();
    if (!controlsDisabled())
        Q_EMIT currentChanged();
}

void Cursor::first()
{
    requireOpen();
    checkBrowseMode();
    ensureDetailRange();
    setCurrent(view().empty() ? -1 : 0);
    // Set after setCurrent, which would otherwise clear it.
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
    // Past the last row the position stays put and only eof is set; prior does the same with bof.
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
    // A position outside the view is ignored without an error.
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
        // Values are compared as QVariants, in view order, and the first match becomes current.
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
    m_buffer.startInsert();
    if (m_link.hasMaster()) {
        const Cursor* master = m_link.master();
        // A new detail row starts with its master's key, provided the master has a current row.
        if (master->isOpen() && !master->isEmpty())
            m_buffer.preset(slot(m_link.detailField()), master->value(m_link.masterField()));
    }
    setState(State::Insert);
    // The callback runs after the state is Insert, so it can set fields through setValue.
    if (m_afterInsert) {
        try {
            m_afterInsert(*this);
        } catch (...) {
            // A row whose key could not be given must not be stored later by a move.
            cancel();
            throw;
        }
    }
    m_buffer.noteRuleKey(keySlot());
}

int Cursor::keySlot() const
{
    return m_keyField < 0 ? -1 : slot(m_keyField);
}

void Cursor::edit()
{
    requireOpen();
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    Row* row = currentRow();
    // An edit with no current row turns into an insert.
    if (!row) {
        insert();
        return;
    }
    m_buffer.startEdit(row);
    setState(State::Edit);
}

void Cursor::cancel()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    m_buffer.clear();
    setState(State::Browse);
    // currentChanged makes bound controls drop the buffered values and show the stored row again.
    if (!controlsDisabled())
        Q_EMIT currentChanged();
    if (m_outsideHeld) {
        // The row shows at last what another writer made of it while it was being edited.
        try {
            takeOutsideChanges();
        } catch (const DataError&) {
            // Only a read for the screen; the next change told brings it.
        }
    }
}

int Cursor::viewPositionOf(const Row* row) const
{
    const auto& rows = view();
    // The current row is checked first to skip the linear search in the common case.
    if (m_current >= 0 && m_current < int(rows.size()) && rows[m_current] == row)
        return m_current;
    const auto it = std::find(rows.begin(), rows.end(), row);
    return it == rows.end() ? -1 : int(it - rows.begin());
}

void Cursor::detach(Row* row, int viewPosition)
{
    // Rows appended after m_appendFrom are unsorted, so the row is searched for from the end
    // instead of by the order's search.
    if (m_appendFrom >= 0) {
        // The order is not sorted past its start: looked for from the end, where new rows are.
        const auto it = std::find(m_order.rbegin(), m_order.rend(), row);
        if (it != m_order.rend())
            m_order.erase(std::next(it).base());
    } else {
        m_rowOrder.take(m_order, row);
    }
    // viewPosition indexes m_subset only when a subset is in use.
    if (m_useSubset && viewPosition >= 0)
        m_subset.erase(m_subset.begin() + viewPosition);
}

void Cursor::beginAppending()
{
    // Appending is not used under a master link, and a second call keeps the first call's start.
    if (m_appendFrom >= 0 || m_link.hasMaster())
        return;
    m_appendFrom = int(m_order.size());
    m_appendSubsetFrom = int(m_subset.size());
}

void Cursor::endAppending() noexcept
{
    if (m_appendFrom < 0)
        return;
    mergeAppended();
    m_appendFrom = m_appendSubsetFrom = -1;
}

void Cursor::mergeAppended() noexcept
{
    const auto& shown = view();
    // The current row is kept as a pointer so that its new position can be found after the merge.
    const Row* current =
        m_current >= 0 && m_current < int(shown.size()) ? shown[m_current] : nullptr;
    const auto merge = [this](std::vector<Row*>& rows, int from) {
        // Rows read again meanwhile came sorted; only the part after the sorted start is sorted
        // here, then both parts are merged.
        const auto middle = rows.begin() + std::min<std::ptrdiff_t>(from, std::ssize(rows));
        std::vector<Row*> added(middle, rows.end());
        m_rowOrder.sort(added);
        std::copy(added.begin(), added.end(), middle);
        std::inplace_merge(rows.begin(), middle, rows.end(),
                           [this](const Row* a, const Row* b) { return m_rowOrder.before(a, b); });
    };
    merge(m_order, m_appendFrom);
    if (m_useSubset)
        merge(m_subset, m_appendSubsetFrom);
    // The next batch of appended rows starts after everything merged so far.
    m_appendFrom = int(m_order.size());
    m_appendSubsetFrom = int(m_subset.size());
    if (current)
        m_current = viewPositionOf(current);
    notifyReset();
}

int Cursor::placeRow(Row* row)
{
    if (m_appendFrom >= 0) {
        m_order.push_back(row);
        if (!m_useSubset)
            return int(m_order.size()) - 1;
        m_subset.push_back(row);
        return int(m_subset.size()) - 1;
    }
    // Outside append mode, the row is placed at its sorted position in the order.
    const int position = m_rowOrder.place(m_order, row);
    if (!m_useSubset)
        return position;
    // A stored row stays in view until the filter is evaluated anew, so a walk that
    // changes the filtered fields never skips the row after it.
    return m_rowOrder.place(m_subset, row);
}

void Cursor::post()
{
    requireOpen();
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    int position = -1;
    bool moved = true;
    if (m_state == State::Insert)
        postInsert(&position);
    else
        postEdit(&position, &moved);
    m_buffer.clear();
    m_state = State::Browse;
    if (moved) {
        // -2 matches no position, so setCurrent sends currentChanged even when the row lands at
        // its old position.
        m_current = -2; // the row at this position is another one now
        setCurrent(position);
        notifyReset();
    } else if (!controlsDisabled()) {
        // A row that kept its place only has that panel updated, not the whole view reset.
        Q_EMIT rowUpdated(position);
        Q_EMIT currentChanged();
    }
    if (!controlsDisabled())
        Q_EMIT stateChanged();
    // The callback runs after the state and signals are settled, so it sees the row as posted.
    if (m_afterPost)
        m_afterPost(*this);
}

void Cursor::postInsert(int* position)
{
    EditBuffer::Insertion row = m_buffer.insertion(keySlot());
    qint64 rowId = 0;
    try {
        // With a key field, insertKeyed stores the row; the key it gives is then copied into the
        // row kept in memory.
        rowId = row.keyPosition >= 0
                    ? m_store->insertKeyed(row.columns, row.values, row.keyPosition)
                    : m_store->insert(row.columns, row.values);
    } catch (const DataError&) {
        // The typed row stays pending so that it can be stored again or abandoned.
        rereadAfterFailedWrite();
        throw;
    }
    if (row.keyPosition >= 0)
        row.stored[keySlot()] = row.values.at(row.keyPosition);
    // The row is kept as the store holds it, with the numbers the store gave.
    m_packer.reset(int(m_storedFields.size()));
    for (int i = 0; i < m_storedFields.size(); ++i) {
        const FieldDef& def = m_def.fields.at(m_storedFields.at(i));
        // An AutoIncrement field takes the store's row id instead of the typed value.
        m_packer.add(def.type == FieldType::AutoIncrement ? QVariant(int(rowId))
                                                          : fromStorage(def, row.stored.at(i)));
    }
    auto owned = std::make_unique<Row>();
    Row* added = owned.get();
    added->rowId = rowId;
    added->values = m_packer.take();
    m_storage.push_back(std::move(owned));
    *position = placeRow(added);
    // A new row is shown without being tested against the filter, so refresh must filter the view
    // again.
    m_untestedInView = m_untestedInView || (m_filter.isOn() && !m_link.hasMaster());
}

void Cursor::postEdit(int* position, bool* moved)
{
    Row* row = m_buffer.row();
    const EditBuffer::Changes changes = m_buffer.changes();
    bool orderChanged = false;
    // The row must move only when a changed field is one the order sorts by.
    for (const int changed : changes.slots)
        orderChanged = orderChanged || m_rowOrder.uses(m_storedFields.at(changed));
    // Nothing is written when no column changed, but the buffer is still packed into the row
    // below.
    if (!changes.columns.isEmpty()) {
        try {
            m_store->update(row->rowId, changes.columns, changes.values);
        } catch (const DataError&) {
            // The screen shows what the file holds: the edit that was not stored goes.
            discardAndReread();
            throw;
        }
    }
    *position = viewPositionOf(row);
    if (orderChanged)
        detach(row, *position);
    row->values = m_packer.pack(m_buffer.values());
    *moved = orderChanged;
    if (orderChanged)
        *position = placeRow(row);
}

void Cursor::refresh()
{
    requireOpen();
    checkBrowseMode();
    // A file changed by someone else is read again in full; otherwise only rows placed without a
    // filter test are checked again.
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
    // The current row is remembered by its row id because a reload replaces every Row object.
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
    m_link.markDetailsStale();
    showKeepingCurrent(currentId);
}

void Cursor::showKeepingCurrent(qint64 currentId, int fallback)
{
    const auto& rows = view();
    // When the remembered row is gone, the fallback position (first row by default) becomes
    // current; an empty view gives -1.
    int position = rows.empty() ? -1 : std::max(fallback, 0);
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
    // dropRow is called only with the current row, so m_current is that row's view position.
    detach(row, m_current);
    const auto it = std::find_if(m_storage.begin(), m_storage.end(),
                                 [row](const std::unique_ptr<Row>& r) { return r.get() == row; });
    if (it != m_storage.end())
        m_storage.erase(it);
    // Removing the last row moves the current row back one; an empty view gives -1.
    m_current = std::min(m_current, int(view().size()) - 1);
    notifyReset();
}

void Cursor::remove()
{
    requireOpen();
    // Removing a row that is being inserted only cancels the insert.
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
    if (detail.m_link.master() != this)
        throw DataError(QStringLiteral("Таблица %1 не подчинена таблице %2")
                            .arg(detail.tableName(), m_def.name));
    cancel();
    detail.cancel();
    Row* row = currentRow();
    if (!row)
        throw DataError(QStringLiteral("Таблица %1 пуста: удалять нечего").arg(m_def.name));
    // The detail rows are found by the master's key field in the row being removed.
    const QVariant key = row->values.at(slot(detail.m_link.masterField()));
    try {
        m_store->removeWithDetail(row->rowId, *detail.store(),
                                  detail.m_def.fields.at(detail.m_link.detailField()).name, key);
    } catch (const DataError&) {
        rereadAfterFailedWrite();
        detail.rereadAfterFailedWrite();
        throw;
    }
    dropRow(row);
    // The detail file was written by another connection, so it is read again here.
    detail.refresh(); // another connection wrote its file: this re-reads it
}

bool Cursor::takeOutsideChanges()
{
    if (!isOpen())
        return false;
    // Other writers' rows are placed by searching the order: it must be sorted throughout.
    if (m_appendFrom >= 0)
        mergeAppended();
    // A row in edit is named to the store by its id.
    Row* held = m_state == State::Edit ? m_buffer.row() : nullptr;
    std::vector<std::pair<qint64, PackedRow>> arrived;
    PackedRow::Builder builder;
    const std::optional<TableStore::Changes> changes = m_store->loadChanges(
        held ? held->rowId : -1, [&](qint64 rowId, const TableStore::LoadedRow& stored) {
            arrived.emplace_back(rowId, packRow(stored, builder));
        });
    if (!changes) {
        // Without a change list, the table is read again in full, but only while browsing and only
        // when the file really changed.
        if (m_state != State::Browse || !m_store->changedUnderneath())
            return false;
        Q_EMIT aboutToTakeOutsideChanges();
        rereadKeepingCurrent();
        Q_EMIT outsideChangesTaken();
        return true;
    }
    m_outsideHeld = changes->heldBack;
    if (arrived.empty() && changes->removed.isEmpty())
        return false;
    Q_EMIT aboutToTakeOutsideChanges();
    const Row* current = currentRow();
    const qint64 currentId = current ? current->rowId : -1;
    const int position = m_current;
    applyOutsideChanges(arrived, changes->removed);
    rebuildVisible();
    m_link.markDetailsStale();
    // A current row that went leaves its place to the row after it.
    showKeepingCurrent(currentId, std::min(position, int(view().size()) - 1));
    Q_EMIT outsideChangesTaken();
    return true;
}

void Cursor::applyOutsideChanges(std::vector<std::pair<qint64, PackedRow>>& arrived,
                                 const QList<qint64>& removed)
{
    QHash<qint64, Row*> byId;
    byId.reserve(qsizetype(m_storage.size()));
    for (const auto& row : m_storage)
        byId.insert(row->rowId, row.get());
    // A few rows are moved into place one by one; many are cheaper sorted again at once.
    const bool resort = arrived.size() + std::size_t(removed.size()) > 256;
    QSet<const Row*> dropped;
    for (const qint64 rowId : removed) {
        Row* row = byId.value(rowId);
        if (!row)
            continue;
        // A removed row leaves the order before its storage is freed.
        if (!resort)
            m_rowOrder.take(m_order, row);
        dropped.insert(row);
    }
    if (!dropped.isEmpty())
        std::erase_if(m_storage,
                      [&](const std::unique_ptr<Row>& row) { return dropped.contains(row.get()); });
    for (auto& [rowId, values] : arrived) {
        Row* row = byId.value(rowId);
        if (row) {
            // The row leaves the order before its values change and is placed again after.
            if (!resort)
                m_rowOrder.take(m_order, row);
            row->values = std::move(values);
        } else {
            auto owned = std::make_unique<Row>();
            row = owned.get();
            row->rowId = rowId;
            row->values = std::move(values);
            m_storage.push_back(std::move(owned));
        }
        if (!resort)
            m_rowOrder.place(m_order, row);
    }
    if (resort) {
        m_order.clear();
        m_order.reserve(m_storage.size());
        for (const auto& row : m_storage)
            m_order.push_back(row.get());
        m_rowOrder.sort(m_order);
    }
}

// ---- order and filter -----------------------------------------------------------------

void Cursor::applyOrder(const QStringList& fields, bool descending)
{
    // Every name is checked before the order changes, so an unknown name leaves the old order in
    // place.
    QList<int> order;
    for (const QString& name : fields) {
        const int index = fieldIndex(name);
        if (index < 0)
            throw DataError(
                QStringLiteral("Таблица %1: поле не найдено: %2").arg(m_def.name, name));
        order.append(index);
    }
    m_rowOrder.setFields(order, descending);
    // A closed cursor only keeps the order until it opens.
    if (!isOpen())
        return;
    checkBrowseMode();
    const Row* current = currentRow();
    m_rowOrder.sort(m_order);
    rebuildVisible();
    const int position = current ? viewPositionOf(current) : -1;
    // The current row keeps its place in the new order when it is still in view; otherwise the
    // first row becomes current.
    m_current = position >= 0 ? position : (view().empty() ? -1 : 0);
    notifyReset();
}

void Cursor::setIndexName(const QString& name)
{
    requireOpen();
    if (name.isEmpty()) {
        // An empty name drops every sort field.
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
    m_filter.setExpression(expression, [this](const QString& f) { return fieldIndex(f); });
    // The new expression is applied at once only when the cursor is open and the filter is on.
    if (isOpen() && m_filter.isOn())
        setFiltered(true);
}

void Cursor::setFiltered(bool on)
{
    if (!isOpen()) {
        m_filter.setOn(on);
        return;
    }
    checkBrowseMode();
    m_filter.setOn(on);
    rebuildVisible();
    m_current = view().empty() ? -1 : 0;
    m_link.markDetailsStale();
    m_bof = true;
    m_eof = view().empty();
    notifyReset();
}

void Cursor::narrowFilter()
{
    // Without a filtered subset to narrow, or under a master link, the whole table is filtered
    // anew.
    if (!isOpen() || !m_filter.isOn() || !m_useSubset || m_link.hasMaster()) {
        setFiltered(true);
        return;
    }
    checkBrowseMode();
    // Example: 3,000 rows in view out of 10,000 is at least a quarter, so the rows are tested in
    // memory order.
    if (m_subset.size() * 4 >= m_storage.size()) {
        // A view of many rows is tested in the order the rows lie in memory, as a pass over
        // every row is: taken in the view's order, each row's values would be a fresh miss of
        // the processor's cache. The scratch flag tells which rows are in view.
        for (const auto& row : m_storage)
            row->passed = false;
        for (Row* row : m_subset)
            row->passed = true;
        for (const auto& row : m_storage) {
            if (row->passed)
                row->passed = passes(*row);
        }
        std::erase_if(m_subset, [](const Row* row) { return !row->passed; });
    } else {
        std::erase_if(m_subset, [this](const Row* row) { return !passes(*row); });
    }
    m_current = view().empty() ? -1 : 0;
    m_link.markDetailsStale(); // the current row changed: the detail rows follow it
    m_bof = true;
    m_eof = view().empty();
    notifyReset();
}

void Cursor::setLookup(const QString& field, Cursor* lookupCursor, const QString& keyField,
                       const QString& lookupKeyField, const QString& resultField)
{
    m_lookups.append({fieldIndex(field), lookupCursor, keyField, lookupKeyField, resultField});
}

void Cursor::setMaster(Cursor* master, const QString& masterField, const QString& detailField)
{
    m_link.follow(master, master->m_link, master->fieldIndex(masterField), fieldIndex(detailField));
}

std::vector<int> Cursor::positionsInStoredOrder() const
{
    // Example: view row ids 30, 10 and 20 give positions 1, 2 and 0.
    ensureDetailRange();
    const auto& rows = view();
    std::vector<std::pair<qint64, int>> byId;
    byId.reserve(rows.size());
    for (int i = 0; i < int(rows.size()); ++i)
        byId.emplace_back(rows[i]->rowId, i);
    std::sort(byId.begin(), byId.end());
    std::vector<int> positions;
    positions.reserve(byId.size());
    for (const auto& [rowId, position] : byId)
        positions.push_back(position);
    return positions;
}

bool Cursor::keepsPositionsStoring(const QStringList& fields) const
{
    // Storing these fields keeps every row's position only when no field is one the order sorts by
    // and no row is waiting for a filter test, a master link or a merge.
    if (!isOpen() || m_untestedInView || m_link.hasMaster() || m_appendFrom >= 0)
        return false;
    for (const QString& field : fields) {
        const int index = fieldIndex(field);
        if (index < 0 || m_rowOrder.uses(index))
            return false;
    }
    return true;
}

void Cursor::disableControls()
{
    ++m_disableCount;
}

void Cursor::enableControls()
{
    // An enable without a matching disable is ignored.
    if (m_disableCount == 0)
        return;
    // When the last disable ends, one reset and one state signal bring controls up to date.
    if (--m_disableCount == 0) {
        notifyReset();
        Q_EMIT stateChanged();
    }
}

void Cursor::notifyReset()
{
    // The detail rows are marked stale even while signals are held, so readers rebuild them when
    // they next read.
    m_link.markDetailsStale();
    if (controlsDisabled())
        return;
    Q_EMIT rowsReset();
    Q_EMIT currentChanged();
}
