#pragma once

#include <QString>

class RowRef;

// The calculated texts of recipient and sender rows.
namespace RecordRules {
void KlientCalcFields(RowRef& row);
void MyDataCalcFields(RowRef& row);
bool isMarked(const RowRef& row, const QString& markField);
} // namespace RecordRules
