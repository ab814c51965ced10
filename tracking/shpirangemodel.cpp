/*
 * Shows a list of identifier ranges as a flat, read-only table: setRanges replaces the whole list
 * with a model reset, and data and headerData read each row from that list by the Column enum.
 */
#include "tracking/shpirangemodel.h"

void ShpiRangeModel::setRanges(const QList<ShpiRange>& ranges)
{
    // A full reset, because the list is replaced wholesale and views must drop every cached row.
    beginResetModel();
    m_ranges = ranges;
    endResetModel();
}

int ShpiRangeModel::rowCount(const QModelIndex& parent) const
{
    // Child indexes get no rows, which keeps the model a flat table.
    return parent.isValid() ? 0 : int(m_ranges.size());
}

int ShpiRangeModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ShpiRangeModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_ranges.size())
        return {};
    const ShpiRange& range = m_ranges.at(index.row());
    // Count, Used and Remaining are numbers, so they are right-aligned. The range check relies on
    // those three columns being adjacent in the enum.
    if (role == Qt::TextAlignmentRole && index.column() >= Count && index.column() <= Remaining)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case First:
        return range.first;
    case Last:
        return range.last();
    case Count:
        return range.count;
    case Used:
        return range.used;
    case Remaining:
        return range.remaining();
    case Added:
        // A range with an invalid date shows an empty cell.
        return range.added.toString(QStringLiteral("dd.MM.yyyy"));
    default:
        return {};
    }
}

QVariant ShpiRangeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // The titles follow the Column enum's order, one per column.
    static const char* const titles[] = {"Первый", "Последний", "Всего",
                                         "Выдано", "Осталось",  "Добавлен"};
    return section >= 0 && section < ColumnCount ? QString::fromUtf8(titles[section]) : QVariant();
}
