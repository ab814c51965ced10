#pragma once

#include "data/cursorrow.h"

#include <QStringList>
#include <QVariant>

struct TableDef;

// What a cursor holds while one row is edited or inserted: the values as typed, one slot per
// stored field, whether any changed, the row being edited and the key the insert rule gave.
// It turns them into the columns and values a store writes.
class EditBuffer
{
public:
    // The stored fields of the table: their indexes in the definition and their names in
    // the store, slot by slot.
    EditBuffer(const TableDef& definition, const QList<int>& storedFields,
               const QStringList& storedNames)
        : m_def(definition), m_storedFields(storedFields), m_storedNames(storedNames)
    {}

    void startInsert();
    void startEdit(CursorRow* row);
    void clear();

    const QVariantList& values() const { return m_values; }
    QVariant at(int slot) const { return m_values.at(slot); }
    // A value the user (or a rule) typed: the row counts as changed.
    void set(int slot, const QVariant& value);
    // A value given before anyone typed, such as the master's key of a new detail row.
    void preset(int slot, const QVariant& value) { m_values[slot] = value; }
    bool isModified() const { return m_modified; }
    CursorRow* row() const { return m_row; }

    // Remembers the key slot's value as the one the insert rule gave.
    void noteRuleKey(int keySlot);

    // The new row as the store takes it.
    struct Insertion
    {
        QStringList columns;
        QVariantList values;
        QVariantList stored;  // every slot in stored form
        int keyPosition = -1; // in columns: the key the store gives by the key rule
    };
    Insertion insertion(int keySlot) const;
    // The changed values of the edited row as the store takes them, and which slots changed.
    struct Changes
    {
        QStringList columns;
        QVariantList values;
        QList<int> slots;
    };
    Changes changes() const;

private:
    const TableDef& m_def;
    const QList<int>& m_storedFields;
    const QStringList& m_storedNames;
    QVariantList m_values;
    bool m_modified = false;
    CursorRow* m_row = nullptr;
    QVariant m_ruleKey;
};
