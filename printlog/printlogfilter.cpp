/*
 * Filters print log rows by a case-insensitive substring match in any column. It sorts on the
 * model's SortRole: string values go through a Russian collator that ignores case and compares
 * digit runs as numbers, and other values use the default comparison.
 */
#include "printlog/printlogfilter.h"

#include "printlog/printlogmodel.h"

#include <QLocale>

PrintLogFilter::PrintLogFilter(QObject* parent)
    : QSortFilterProxyModel(parent), m_collator(QLocale(QLocale::Russian, QLocale::Russia))
{
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Numeric mode puts "дом 9" before "дом 10" instead of comparing the digits as characters.
    m_collator.setNumericMode(true);
    setSortRole(PrintLogModel::SortRole);
}

void PrintLogFilter::setSearchText(const QString& text)
{
    const QString trimmed = text.trimmed();
    // Text that is the same after trimming does not trigger refiltering.
    if (trimmed == m_search)
        return;
    m_search = trimmed;
    invalidateFilter();
}

bool PrintLogFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    if (m_search.isEmpty())
        return true;
    const QAbstractItemModel* model = sourceModel();
    // Matching uses the display texts of every column, so for example a date typed as "05.03"
    // matches the dd.MM.yyyy text.
    for (int column = 0; column < model->columnCount(sourceParent); ++column) {
        const QString text = model->index(sourceRow, column, sourceParent).data().toString();
        if (text.contains(m_search, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool PrintLogFilter::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const QVariant a = left.data(sortRole()), b = right.data(sortRole());
    if (a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString)
        return m_collator.compare(a.toString(), b.toString()) < 0;
    // Non-string sort values, such as the Date column's numeric key, fall back to the base
    // comparison.
    return QSortFilterProxyModel::lessThan(left, right);
}
