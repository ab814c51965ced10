#pragma once

#include "data/fielddef.h"

#include <QVariant>

// How a field's value is kept in the table file and how it reads back: texts cut to their
// size, dates and times as ISO text, Booleans as 0/1, missing texts as empty texts.
namespace FieldValue {
QVariant toStorage(const FieldDef& field, const QVariant& value);
QVariant fromStorage(const FieldDef& field, const QVariant& value);
} // namespace FieldValue
