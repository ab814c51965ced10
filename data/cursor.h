#pragma once

#include "data/cursorrow.h"
#include "data/editbuffer.h"
#include "data/fielddef.h"
#include "data/masterlink.h"
#include "data/rowfilter.h"
#include "data/roworder.h"
#include "data/rowref.h"
#include "data/rowvalues.h"
#include "data/tablestore.h"

#include <QObject>
#include <QStringView>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

// A cursor over one table file: the rows in the selected order, the subset that passes the
// filter, a current row and an edit buffer. Every window and operation shares one cursor per
// table through the data module. Failures throw DataError.
class Cursor : public QObject
{
    Q_OBJECT

public:
    enum class State
    {
        Inactive,
        Browse,
        Edit,
        Insert
    };
    using FilterCallback = std::function<bool(const RowRef&)>;
    using CalcCallback = std::function<void(RowRef&)>;
    using Hook = std::function<void(Cursor&)>;

    explicit Cursor(const TableDef& definition, QObject* parent = nullptr);
    ~Cursor() override;

    const TableDef& definition() const { return m_def; }
    QString tableName() const { return m_def.name; }

    void setStore(std::shared_ptr<TableStore> store);
    TableStore* store() const { return m_store.get(); }

    void open();
    void close();
    bool isOpen() const { return m_state != State::Inactive; }
    // Asked before open(): the cursor holds none of the rows, for a walk over every row with
    // a CursorStream that reads them one at a time from the file. A store that cannot read
    // them in order has them loaded as usual; rowsStreamed() tells which it was.
    void setRowsStreamed(bool on) { m_streamAsked = on; }
    bool rowsStreamed() const { return m_streamed; }
    State state() const { return m_state; }

    // Navigation over the rows that pass the filter. Moving stores a pending edit.
    void first();
    void next();
    void prior();
    void last();
    void moveTo(int position);
    bool eof() const;
    bool bof() const;
    bool isEmpty() const;
    int recordCount() const;
    int recNo() const; // 0-based position of the current row, -1 when there is none
    bool locate(const QString& field, const QVariant& value);

    // Fields of the current row (the edit buffer while editing or inserting).
    int fieldCount() const { return int(m_def.fields.size()); }
    int fieldIndex(const QString& field) const;
    QVariant value(const QString& field) const;
    QString text(const QString& field) const;
    QVariant value(int field) const;
    // Any row that passes the filter, by position; for views that paint many rows.
    QVariant valueAt(int position, int field) const;
    void setValue(const QString& field, const QVariant& value);
    // By the field's index in the definition, for walks that set the same fields on every row.
    void setValue(int field, const QVariant& value);

    void insert();
    void edit();
    void post();
    void cancel();
    void refresh();
    // Drops a pending edit and re-reads every row from the file, keeping the current row
    // where it still is: after a failed write the screen shows what the file holds.
    void discardAndReread();
    void remove();
    // Takes in what other writers stored since the rows were read, keeping the order, the
    // filter, the current row and any pending edit: the row being edited stays as typed, and
    // storing it later meets the other change as a conflict. Only the changed rows are read
    // where the store can tell them; otherwise every row is, once nothing is pending.
    // Returns whether any row changed.
    bool takeOutsideChanges();
    // Removes the current row together with its rows in `detail` (whose master is this
    // cursor) in one transaction.
    void removeWithDetail(Cursor& detail);

    // Order: an index of the file by name (empty = primary order) or a field name.
    void setIndexName(const QString& name);
    QString indexName() const { return m_indexName; }
    void setIndexFieldNames(const QString& field);

    // Filter expression and row callback apply together while the cursor is filtered.
    void setFilter(const QString& expression);
    QString filter() const { return m_filter.text(); }
    void setFilterCallback(FilterCallback callback) { m_filter.setCallback(std::move(callback)); }
    void setFiltered(bool on);
    bool filtered() const { return m_filter.isOn(); }
    // Re-tests only the rows in view, for a filter that has just become stricter: no row
    // outside the view can pass it. Without a filtered view it is setFiltered(true).
    void narrowFilter();

    void setCalcFields(CalcCallback callback) { m_calc = std::move(callback); }
    void setLookup(const QString& field, Cursor* lookupCursor, const QString& keyField,
                   const QString& lookupKeyField, const QString& resultField);
    // Shows only the rows whose detailField equals master's masterField; needs an index of
    // this cursor led by detailField.
    void setMaster(Cursor* master, const QString& masterField, const QString& detailField);

    // Until endAppending(), rows posted as new (and rows whose edit moves them) go to the end
    // of the view rather than to their place in the order; endAppending() sorts them in at
    // once, the current row staying current. A walk adding thousands of rows to a long list
    // then pays for one merge instead of moving the list for every row. Meant for walks that
    // add rows and look only at the current one: positions in between follow the posting.
    // A cursor shown as a master's details places its rows at once.
    void beginAppending();
    void endAppending() noexcept;

    // Positions of the rows in view, ordered as the store keeps the rows (by row id).
    std::vector<int> positionsInStoredOrder() const;
    // Whether storing changes of these fields leaves every row in view at its position: the
    // order does not use them and no refresh will test the view again.
    bool keepsPositionsStoring(const QStringList& fields) const;

    // Bound controls stop hearing about changes until the last enableControls().
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disableCount > 0; }

    void setAfterInsert(Hook hook) { m_afterInsert = std::move(hook); }
    void setAfterPost(Hook hook) { m_afterPost = std::move(hook); }

Q_SIGNALS:
    void currentChanged();         // another row became current
    void rowsReset();              // the set or order of rows changed
    void rowUpdated(int position); // values of one row changed
    void stateChanged();
    void fieldChanged(); // a value of the edit buffer changed
    // Around the rows changing under another writer's hand, for views that keep their place.
    void aboutToTakeOutsideChanges();
    void outsideChangesTaken();

private:
    using Row = CursorRow;
    struct Lookup
    {
        int field;
        Cursor* cursor;
        QString keyField, lookupKeyField, resultField;
    };
    friend class RowRef;
    friend class CursorStream;

    std::vector<Row*>& view() { return m_useSubset ? m_subset : m_order; }
    const std::vector<Row*>& view() const { return m_useSubset ? m_subset : m_order; }
    Row* currentRow() const;
    int slot(int field) const { return m_slotOf.at(field); }
    void requireOpen() const;
    void checkBrowseMode();
    void reload();
    PackedRow packRow(const TableStore::LoadedRow& stored, PackedRow::Builder& builder) const;
    void applyOutsideChanges(std::vector<std::pair<qint64, PackedRow>>& arrived,
                             const QList<qint64>& removed);
    void rereadKeepingCurrent();
    // Rebuilds the view, keeping the current row current where it still is.
    void refilterKeepingCurrent();
    void showKeepingCurrent(qint64 currentId, int fallback = 0);
    void rereadAfterFailedWrite();
    void rebuildVisible();
    bool passes(const Row& row) const;
    int placeRow(Row* row);
    void mergeAppended() noexcept;
    void detach(Row* row, int viewPosition);
    int viewPositionOf(const Row* row) const;
    void applyOrder(const QStringList& fields, bool descending);
    void postInsert(int* position);
    void postEdit(int* position, bool* moved);
    QVariant calculated(const RowValues& values, int field) const;
    QVariant lookupValue(const Lookup& lookup, const RowValues& values) const;
    QVariant readValue(const RowValues& values, int field) const;
    void setCurrent(int position);
    void setState(State state);
    void notifyReset();
    void dropRow(Row* row);
    void ensureDetailRange() const;
    int keySlot() const; // slot of the key the insert rule fills, -1 without one

    TableDef m_def;
    std::shared_ptr<TableStore> m_store;
    State m_state = State::Inactive;
    QHash<QString, int> m_fieldIndex; // exact and lower-case name -> index
    int m_keyField = -1;              // the key field's index, -1 without one
    QList<int> m_storeColumnOf;       // field index -> column in the store, -1 if not stored
    QStringList m_storedNames;
    QList<int> m_storedFields; // slot -> field index
    QList<int> m_slotOf;       // field index -> slot, -1 if not stored

    bool m_streamAsked = false;
    bool m_streamed = false; // open without rows, read by a CursorStream

    std::vector<std::unique_ptr<Row>> m_storage; // owns every row, in no particular order
    std::vector<Row*> m_order;                   // all rows, in the selected order
    std::vector<Row*> m_subset;                  // rows passing the filter / master range
    bool m_useSubset = false;
    int m_current = -1;
    // While appending: how many rows at the start of the order and of the subset are in order.
    int m_appendFrom = -1, m_appendSubsetFrom = -1;
    bool m_eof = false;
    bool m_bof = false;
    EditBuffer m_buffer{m_def, m_storedFields, m_storedNames};

    QString m_indexName;
    RowOrder m_rowOrder{m_def, m_slotOf};
    QList<IndexDef> m_fileIndexes;

    RowFilter m_filter;
    // A row inserted while filtered joins the view untested, as the user just made it; the
    // next refresh tests it.
    bool m_untestedInView = false;
    // Another writer changed the row being edited: told again once the edit is dropped.
    bool m_outsideHeld = false;

    CalcCallback m_calc;
    QList<Lookup> m_lookups;

    MasterLink m_link;
    // Kept between rows: a walk storing thousands of rows packs each without allocating anew.
    PackedRow::Builder m_packer;

    int m_disableCount = 0;
    Hook m_afterInsert;
    Hook m_afterPost;
};

// Appending for a scope (Cursor::beginAppending), sorted in whatever way the scope ends.
class CursorAppending
{
public:
    explicit CursorAppending(Cursor& cursor) : m_cursor(cursor) { m_cursor.beginAppending(); }
    ~CursorAppending() { m_cursor.endAppending(); }
    CursorAppending(const CursorAppending&) = delete;
    CursorAppending& operator=(const CursorAppending&) = delete;

private:
    Cursor& m_cursor;
};
