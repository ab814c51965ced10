/*
 * Lookups over a table's fields: by name ignoring case, where the first match wins and null means
 * none, and a copy of the stored fields in declaration order.
 */
#include "data/fielddef.h"

const FieldDef* TableDef::field(const QString& fieldName) const
{
    for (const FieldDef& f : fields) {
        if (f.name.compare(fieldName, Qt::CaseInsensitive) == 0)
            return &f;
    }
    return nullptr;
}

QList<FieldDef> TableDef::storedFields() const
{
    QList<FieldDef> result;
    for (const FieldDef& f : fields) {
        if (f.kind == FieldKind::Stored)
            result.append(f);
    }
    return result;
}
