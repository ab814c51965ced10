#pragma once

#include "data/fielddef.h"
#include "paradox/paradoxtable.h"

#include <QSet>
#include <QVariantList>

// How the fields of an old Paradox table land in one of our tables: each of its fields must
// be one of ours (by name, without regard to letter case) of a kind that holds its values.
// Fields of ours that the old table lacks stay empty.
class ParadoxFieldMap
{
public:
    // False with the fault in Russian when the table has a field we do not know, of a type
    // that does not fit, or lacks the key.
    bool build(const TableDef& def, const ParadoxTable& table, QString* reason);

    // Our stored columns the converted rows fill, in the order of row().
    const QStringList& columns() const { return m_columns; }

    // One old row as our values. False with the reason when the row cannot be kept as it is:
    // a text longer than its field, a number out of range, an empty or repeated key.
    bool row(const QVariantList& old, QVariantList* values, QString* reason);

private:
    struct Target
    {
        int source; // field of the old table
        FieldDef field;
    };
    QList<Target> m_targets;
    QStringList m_columns;
    int m_keyPosition = -1;
    QSet<qint64> m_keys;
};
