#include "data/cursor.h"

#include "data/collation.h"
#include "data/dataerror.h"
#include "data/filterexpression.h"
#include "data/tablestore.h"

#include <QDate>
#include <QTime>

#include <algorithm>

// ---- RowRef ---------------------------------------------------------------------------

QVariant RowRef::value(const QString& field) const
{
    const int index = m_cursor->fieldIndex(field);
    if (index < 0)
        throw DataError(QStringLiteral("Поле не найдено: ") + field);
    return m_cursor->readValue(*m_values, index);
}

QString RowRef::text(const QString& field) const
{
    return value(field).toString();
}

void RowRef::setValue(const QString& field, const QVariant& value)
{
    const int index = m_cursor->fieldIndex(field);
    if (index < 0)
        throw DataError(QStringLiteral("Поле не найдено: ") + field);
    (*m_values)[index] = value;
}

// ---- helpers --------------------------------------------------------------------------

namespace {

QVariant toStorage(const FieldDef& field, const QVariant& value)
{
    if (value.isNull() && field.type != FieldType::Text && field.type != FieldType::Memo)
        return QVariant();
    switch (field.type) {
    case FieldType::Text: {
        // Text fields keep their size in characters; longer input is cut, not refused.
        QString text = value.toString();
        if (field.size > 0 && text.size() > field.size) {
            int cut = field.size;
            if (text.at(cut - 1).isHighSurrogate())
                --cut;
            text.truncate(cut);
        }
        return text;
    }
    case FieldType::Memo:
        return value.toString();
    case FieldType::Integer:
    case FieldType::AutoIncrement:
    case FieldType::SmallInt: {
        bool ok = false;
        const qlonglong number = value.toLongLong(&ok);
        return ok ? QVariant(number) : QVariant();
    }
    case FieldType::Boolean:
        return value.toBool() ? 1 : 0;
    case FieldType::Date: {
        const QDate date = value.typeId() == QMetaType::QDate
                               ? value.toDate()
                               : QDate::fromString(value.toString(), Qt::ISODate);
        return date.isValid() ? QVariant(date.toString(Qt::ISODate)) : QVariant();
    }
    case FieldType::Time: {
        const QTime time = value.typeId() == QMetaType::QTime
                               ? value.toTime()
                               : QTime::fromString(value.toString(), Qt::ISODate);
        return time.isValid() ? QVariant(time.toString(Qt::ISODate)) : QVariant();
    }
    case FieldType::Picture:
        return value.toByteArray();
    }
    return value;
}

QVariant fromStorage(const FieldDef& field, const QVariant& value)
{
    switch (field.type) {
    case FieldType::Text:
    case FieldType::Memo:
        return value.isNull() ? QVariant(QString()) : QVariant(value.toString());
    case FieldType::Boolean:
        return value.toBool();
    case FieldType::Date:
        return value.isNull() ? QVariant()
                              : QVariant(QDate::fromString(value.toString(), Qt::ISODate));
    case FieldType::Time:
        return value.isNull() ? QVariant()
                              : QVariant(QTime::fromString(value.toString(), Qt::ISODate));
    case FieldType::Integer:
    case FieldType::AutoIncrement:
    case FieldType::SmallInt:
        return value.isNull() ? QVariant() : QVariant(value.toInt());
    case FieldType::Picture:
        return value.toByteArray();
    }
    return value;
}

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
        }
        m_fileIndexes = m_store->indexes();
        m_state = State::Browse;
        reload();
    } catch (...) {
        m_store->close();
        m_state = State::Inactive;
        m_rows.clear();
        m_visible.clear();
        throw;
    }
    m_current = m_visible.empty() ? -1 : 0;
    notifyReset();
    Q_EMIT stateChanged();
}

void Cursor::close()
{
    if (!isOpen())
        return;
    if (m_store)
        m_store->close();
    m_rows.clear();
    m_visible.clear();
    m_current = -1;
    m_buffer.clear();
    m_editRow = nullptr;
    setState(State::Inactive);
    notifyReset();
}

void Cursor::reload()
{
    std::vector<RowPtr> rows;
    const int fieldCount = int(m_def.fields.size());
    m_store->loadAll([&](qint64 rowId, QVariantList&& stored) {
        auto row = std::make_shared<Row>();
        row->rowId = rowId;
        row->values.reserve(fieldCount);
        for (int i = 0; i < fieldCount; ++i) {
            const int column = m_storeColumnOf.at(i);
            row->values.append(column >= 0 ? fromStorage(m_def.fields.at(i), stored.at(column))
                                           : QVariant());
        }
        recalc(row->values);
        rows.push_back(std::move(row));
    });
    m_rows = std::move(rows);
    sortRows();
    rebuildVisible();
}

QString Cursor::sortKeyFor(const Row& row) const
{
    if (m_orderFields.isEmpty())
        return {};
    const int field = m_orderFields.first();
    const FieldType type = m_def.fields.at(field).type;
    if (type != FieldType::Text && type != FieldType::Memo)
        return {};
    return collationKey(row.values.at(field).toString());
}

bool Cursor::lessThan(const Row& a, const Row& b) const
{
    for (int i = 0; i < m_orderFields.size(); ++i) {
        const int field = m_orderFields.at(i);
        int cmp = 0;
        const FieldType type = m_def.fields.at(field).type;
        if (type == FieldType::Text || type == FieldType::Memo) {
            cmp = i == 0 ? a.sortKey.compare(b.sortKey)
                         : collationKey(a.values.at(field).toString())
                               .compare(collationKey(b.values.at(field).toString()));
        } else {
            const QVariant& va = a.values.at(field);
            const QVariant& vb = b.values.at(field);
            cmp = QVariant::compare(va, vb) == QPartialOrdering::Less      ? -1
                  : QVariant::compare(va, vb) == QPartialOrdering::Greater ? 1
                                                                           : 0;
        }
        if (cmp != 0)
            return m_orderDescending ? cmp > 0 : cmp < 0;
    }
    return a.rowId < b.rowId;
}

void Cursor::sortRows()
{
    for (const RowPtr& row : m_rows)
        row->sortKey = sortKeyFor(*row);
    if (m_orderFields.isEmpty()) {
        std::sort(m_rows.begin(), m_rows.end(),
                  [](const RowPtr& a, const RowPtr& b) { return a->rowId < b->rowId; });
    } else {
        std::sort(m_rows.begin(), m_rows.end(),
                  [this](const RowPtr& a, const RowPtr& b) { return lessThan(*a, *b); });
    }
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
        const RowRef ref(this, &row.values);
        return m_filterCallback(ref);
    }
    return true;
}

void Cursor::rebuildVisible()
{
    m_visible.clear();
    auto begin = m_rows.begin();
    auto end = m_rows.end();
    if (m_master) {
        m_detailStale = false;
        const QVariant key = m_master->isOpen() && !m_master->isEmpty()
                                 ? m_master->value(m_masterField)
                                 : QVariant();
        if (key.isNull()) {
            begin = end;
        } else if (!m_orderFields.isEmpty() && m_orderFields.first() == m_detailField) {
            const qlonglong k = key.toLongLong();
            auto keyOf = [this](const RowPtr& r) {
                return r->values.at(m_detailField).toLongLong();
            };
            begin = std::lower_bound(m_rows.begin(), m_rows.end(), k,
                                     [&](const RowPtr& r, qlonglong v) { return keyOf(r) < v; });
            end = std::upper_bound(begin, m_rows.end(), k,
                                   [&](qlonglong v, const RowPtr& r) { return v < keyOf(r); });
        }
        for (auto it = begin; it != end; ++it) {
            if ((*it)->values.at(m_detailField) == key && (!m_filtered || passes(**it)))
                m_visible.push_back(it->get());
        }
        return;
    }
    m_visible.reserve(m_rows.size());
    for (auto it = begin; it != end; ++it) {
        if (!m_filtered || passes(**it))
            m_visible.push_back(it->get());
    }
}

void Cursor::ensureDetailRange() const
{
    if (m_master && m_detailStale && isOpen()) {
        auto* self = const_cast<Cursor*>(this);
        self->rebuildVisible();
        self->m_current = self->m_visible.empty() ? -1 : 0;
    }
}

void Cursor::recalc(QVariantList& values) const
{
    if (m_calc) {
        RowRef ref(this, &values);
        m_calc(ref);
    }
}

QVariant Cursor::lookupValue(const Lookup& lookup, const QVariantList& values) const
{
    Cursor* other = lookup.cursor;
    if (!other || !other->isOpen())
        return QString();
    const QVariant key = values.at(fieldIndex(lookup.keyField));
    if (key.isNull())
        return QString();
    const int keyField = other->fieldIndex(lookup.lookupKeyField);
    const int resultField = other->fieldIndex(lookup.resultField);
    for (const RowPtr& row : other->m_rows) {
        if (row->values.at(keyField) == key)
            return row->values.at(resultField);
    }
    return QString();
}

QVariant Cursor::readValue(const QVariantList& values, int field) const
{
    if (m_def.fields.at(field).kind == FieldKind::Lookup) {
        for (const Lookup& lookup : m_lookups) {
            if (lookup.field == field)
                return lookupValue(lookup, values);
        }
        return QString();
    }
    const QVariant& v = values.at(field);
    if (v.isNull()) {
        const FieldType type = m_def.fields.at(field).type;
        if (type == FieldType::Text || type == FieldType::Memo)
            return QString();
        if (type == FieldType::Boolean)
            return false;
    }
    return v;
}

const QVariantList* Cursor::currentValues() const
{
    ensureDetailRange();
    if (m_state == State::Edit || m_state == State::Insert)
        return &m_buffer;
    if (m_current < 0 || m_current >= int(m_visible.size()))
        return nullptr;
    return &m_visible[m_current]->values;
}

QVariant Cursor::value(int field) const
{
    requireOpen();
    if (field < 0 || field >= m_def.fields.size())
        throw DataError(QStringLiteral("Поле не найдено"));
    const QVariantList* values = currentValues();
    if (!values) {
        const FieldType type = m_def.fields.at(field).type;
        return type == FieldType::Text || type == FieldType::Memo ? QVariant(QString())
                                                                  : QVariant();
    }
    return readValue(*values, field);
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
    if (!isOpen() || position < 0 || position >= int(m_visible.size()) || field < 0 ||
        field >= m_def.fields.size())
        return QVariant();
    if (position == m_current && (m_state == State::Edit))
        return readValue(m_buffer, field);
    return readValue(m_visible[position]->values, field);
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
    m_buffer[index] =
        def.kind == FieldKind::Stored ? fromStorage(def, toStorage(def, value)) : value;
    m_modified = true;
    recalc(m_buffer);
    if (!controlsDisabled())
        Q_EMIT fieldChanged();
}

// ---- navigation -----------------------------------------------------------------------

bool Cursor::isEmpty() const
{
    ensureDetailRange();
    return !isOpen() || m_visible.empty();
}

int Cursor::recordCount() const
{
    requireOpen();
    ensureDetailRange();
    return int(m_visible.size());
}

int Cursor::recNo() const
{
    ensureDetailRange();
    return isOpen() && !m_visible.empty() ? m_current : -1;
}

bool Cursor::eof() const
{
    ensureDetailRange();
    return !isOpen() || m_visible.empty() || m_eof;
}

bool Cursor::bof() const
{
    ensureDetailRange();
    return !isOpen() || m_visible.empty() || m_bof;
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

void Cursor::setCurrent(int position)
{
    m_eof = false;
    m_bof = false;
    if (position == m_current)
        return;
    m_current = position;
    for (Cursor* detail : std::as_const(m_details))
        detail->m_detailStale = true;
    if (!controlsDisabled())
        Q_EMIT currentChanged();
}

void Cursor::first()
{
    requireOpen();
    checkBrowseMode();
    ensureDetailRange();
    setCurrent(m_visible.empty() ? -1 : 0);
    m_bof = true;
}

void Cursor::last()
{
    requireOpen();
    checkBrowseMode();
    ensureDetailRange();
    setCurrent(m_visible.empty() ? -1 : int(m_visible.size()) - 1);
    m_eof = true;
}

void Cursor::next()
{
    requireOpen();
    checkBrowseMode();
    ensureDetailRange();
    if (m_current < int(m_visible.size()) - 1)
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
    if (position >= 0 && position < int(m_visible.size()))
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
    for (int i = 0; i < int(m_visible.size()); ++i) {
        if (readValue(m_visible[i]->values, index) == value) {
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
    m_buffer = QVariantList(m_def.fields.size());
    if (m_master && m_master->isOpen() && !m_master->isEmpty())
        m_buffer[m_detailField] = m_master->value(m_masterField);
    recalc(m_buffer);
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
}

void Cursor::edit()
{
    requireOpen();
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    ensureDetailRange();
    if (m_visible.empty()) {
        insert();
        return;
    }
    m_editRow = m_visible[m_current];
    m_buffer = m_editRow->values;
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

int Cursor::visiblePositionOf(const Row* row) const
{
    if (m_current >= 0 && m_current < int(m_visible.size()) && m_visible[m_current] == row)
        return m_current;
    const auto it = std::find(m_visible.begin(), m_visible.end(), row);
    return it == m_visible.end() ? -1 : int(it - m_visible.begin());
}

Cursor::RowPtr Cursor::detach(Row* row, int visiblePosition)
{
    RowPtr owned;
    auto it =
        m_orderFields.isEmpty()
            ? std::lower_bound(m_rows.begin(), m_rows.end(), row->rowId,
                               [](const RowPtr& r, qint64 id) { return r->rowId < id; })
            : std::lower_bound(m_rows.begin(), m_rows.end(), row,
                               [this](const RowPtr& r, const Row* x) { return lessThan(*r, *x); });
    while (it != m_rows.end() && it->get() != row)
        ++it;
    if (it == m_rows.end())
        it = std::find_if(m_rows.begin(), m_rows.end(),
                          [row](const RowPtr& r) { return r.get() == row; });
    if (it != m_rows.end()) {
        owned = *it;
        m_rows.erase(it);
    }
    if (visiblePosition >= 0)
        m_visible.erase(m_visible.begin() + visiblePosition);
    return owned;
}

int Cursor::placeRow(const RowPtr& row)
{
    row->sortKey = sortKeyFor(*row);
    auto less = [this](const Row* a, const Row* b) {
        return m_orderFields.isEmpty() ? a->rowId < b->rowId : lessThan(*a, *b);
    };
    auto at =
        std::upper_bound(m_rows.begin(), m_rows.end(), row,
                         [&](const RowPtr& x, const RowPtr& r) { return less(x.get(), r.get()); });
    m_rows.insert(at, row);
    // A stored row stays in view until the filter is evaluated anew, so a walk that
    // changes the filtered fields never skips the row after it.
    auto vat = std::upper_bound(m_visible.begin(), m_visible.end(), row.get(),
                                [&](const Row* x, const Row* r) { return less(x, r); });
    vat = m_visible.insert(vat, row.get());
    return int(vat - m_visible.begin());
}

void Cursor::post()
{
    requireOpen();
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    const bool inserting = m_state == State::Insert;

    QVariantList stored;
    stored.reserve(m_storedFields.size());
    for (int field : std::as_const(m_storedFields))
        stored.append(toStorage(m_def.fields.at(field), m_buffer.at(field)));

    if (inserting) {
        QStringList columns;
        QVariantList values;
        for (int i = 0; i < m_storedFields.size(); ++i) {
            const int field = m_storedFields.at(i);
            // An auto-increment key is numbered by the table itself.
            if (m_def.fields.at(field).type == FieldType::AutoIncrement && stored.at(i).isNull())
                continue;
            columns.append(m_storedNames.at(i));
            values.append(stored.at(i));
        }
        const qint64 rowId = m_store->insert(columns, values);
        auto row = std::make_shared<Row>();
        row->rowId = rowId;
        row->values = m_buffer;
        for (int i = 0; i < m_storedFields.size(); ++i) {
            const int field = m_storedFields.at(i);
            row->values[field] = m_def.fields.at(field).type == FieldType::AutoIncrement
                                     ? QVariant(int(rowId))
                                     : fromStorage(m_def.fields.at(field), stored.at(i));
        }
        recalc(row->values);
        m_buffer.clear();
        m_modified = false;
        const int position = placeRow(row);
        m_state = State::Browse;
        m_current = -2; // force the change notice
        setCurrent(position);
        notifyReset();
        if (!controlsDisabled())
            Q_EMIT stateChanged();
    } else {
        Row* row = m_editRow;
        QStringList columns;
        QVariantList values;
        bool orderChanged = false;
        for (int i = 0; i < m_storedFields.size(); ++i) {
            const int field = m_storedFields.at(i);
            if (row->values.at(field) != fromStorage(m_def.fields.at(field), stored.at(i))) {
                columns.append(m_storedNames.at(i));
                values.append(stored.at(i));
                if (m_orderFields.contains(field))
                    orderChanged = true;
            }
        }
        if (!columns.isEmpty())
            m_store->update(row->rowId, columns, values);
        int position = visiblePositionOf(row);
        RowPtr owned;
        if (orderChanged)
            owned = detach(row, position);
        for (int i = 0; i < m_storedFields.size(); ++i) {
            const int field = m_storedFields.at(i);
            row->values[field] = fromStorage(m_def.fields.at(field), stored.at(i));
        }
        recalc(row->values);
        m_buffer.clear();
        m_editRow = nullptr;
        m_modified = false;
        m_state = State::Browse;
        if (owned) {
            position = placeRow(owned);
            m_current = -2;
            setCurrent(position);
            notifyReset();
        } else if (!controlsDisabled()) {
            Q_EMIT rowUpdated(position);
            Q_EMIT currentChanged();
        }
        if (!controlsDisabled())
            Q_EMIT stateChanged();
    }
    if (m_afterPost)
        m_afterPost(*this);
}

void Cursor::refresh()
{
    requireOpen();
    checkBrowseMode();
    if (!m_store->changedUnderneath())
        return;
    ensureDetailRange();
    const qint64 currentId =
        m_current >= 0 && m_current < int(m_visible.size()) ? m_visible[m_current]->rowId : -1;
    reload();
    int position = m_visible.empty() ? -1 : 0;
    for (int i = 0; i < int(m_visible.size()); ++i) {
        if (m_visible[i]->rowId == currentId) {
            position = i;
            break;
        }
    }
    m_current = position;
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
    ensureDetailRange();
    if (m_visible.empty())
        throw DataError(QStringLiteral("Таблица %1 пуста: удалять нечего").arg(m_def.name));
    Row* row = m_visible[m_current];
    m_store->remove(row->rowId);
    detach(row, m_current);
    m_current = std::min(m_current, int(m_visible.size()) - 1);
    notifyReset();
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
    ensureDetailRange();
    if (m_visible.empty())
        throw DataError(QStringLiteral("Таблица %1 пуста: удалять нечего").arg(m_def.name));
    Row* row = m_visible[m_current];
    const QVariant key = row->values.at(detail.m_masterField);
    m_store->removeWithDetail(row->rowId, *detail.store(),
                              detail.m_def.fields.at(detail.m_detailField).name, key);
    detach(row, m_current);
    m_current = std::min(m_current, int(m_visible.size()) - 1);
    notifyReset();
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
    ensureDetailRange();
    const Row* current =
        m_current >= 0 && m_current < int(m_visible.size()) ? m_visible[m_current] : nullptr;
    sortRows();
    rebuildVisible();
    const int position = current ? visiblePositionOf(current) : -1;
    m_current = position >= 0 ? position : (m_visible.empty() ? -1 : 0);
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
    m_current = m_visible.empty() ? -1 : 0;
    m_bof = true;
    m_eof = m_visible.empty();
    notifyReset();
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
    for (Cursor* detail : std::as_const(m_details))
        detail->m_detailStale = true;
    if (controlsDisabled())
        return;
    Q_EMIT rowsReset();
    Q_EMIT currentChanged();
}
