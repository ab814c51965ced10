#pragma once

#include <QCollator>
#include <QSortFilterProxyModel>

// Narrows the print log to the rows where any column contains the search text (letter
// case ignored) and sorts texts in Russian alphabetical order.
class PrintLogFilter : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit PrintLogFilter(QObject* parent = nullptr);

    void setSearchText(const QString& text);
    QString searchText() const { return m_search; }

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    QString m_search;
    QCollator m_collator;
};
