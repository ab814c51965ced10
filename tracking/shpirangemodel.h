/*
 * Declares the table model behind the identifier range list: one ShpiRange per row and one column
 * per Column value.
 */
#pragma once

#include "tracking/shpirange.h"

#include <QAbstractTableModel>

// The identifier ranges, one per row, in the order they were added (and are used up).
class ShpiRangeModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // The values are the column numbers, in display order.
    enum Column
    {
        First,
        Last,
        Count,
        Used,
        Remaining,
        Added,
        // Not a column: it counts the values above it.
        ColumnCount
    };

    using QAbstractTableModel::QAbstractTableModel;

    void setRanges(const QList<ShpiRange>& ranges);
    // The row must lie within rowCount.
    const ShpiRange& range(int row) const { return m_ranges.at(row); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QList<ShpiRange> m_ranges;
};
