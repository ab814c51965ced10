#pragma once

#include <QList>
#include <QString>

enum class FieldType
{
    Integer,
    AutoIncrement,
    SmallInt,
    Text,
    Boolean,
    Date,
    Time,
    Memo,
    Picture
};

enum class FieldKind
{
    Stored,
    Calculated,
    Lookup
};

struct FieldDef
{
    QString name;
    FieldType type = FieldType::Text;
    int size = 0; // characters, for text fields
    FieldKind kind = FieldKind::Stored;
};

struct IndexDef
{
    QString name;
    QStringList fields;
    bool descending = false;
};

// One table file: its fields in declaration order (stored, calculated and lookup alike)
// and the indexes the program selects by name.
struct TableDef
{
    QString name;
    QString fileName;
    QList<FieldDef> fields;
    QList<IndexDef> indexes;
    QString keyField; // the key the insert rule fills; empty when the table has none

    const FieldDef* field(const QString& fieldName) const;
    QList<FieldDef> storedFields() const;
};
