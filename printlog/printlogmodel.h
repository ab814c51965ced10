#pragma once

#include "printlog/printlogentry.h"

#include <QAbstractTableModel>

// The print log rows of the browser. DisplayRole gives the shown texts; SortRole a value
// that sorts right (dates as dates, keys as numbers).
class PrintLogModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column
    {
        Date,
        Recipient,
        IndexPost,
        Adres,
        Razmer,
        Kind,
        Sender,
        Shpi,
        ColumnCount
    };
    enum Role
    {
        SortRole = Qt::UserRole + 1
    };

    using QAbstractTableModel::QAbstractTableModel;

    void setEntries(QList<PrintLogEntry> entries);
    const QList<PrintLogEntry>& entries() const { return m_entries; }
    const PrintLogEntry& entry(int row) const { return m_entries.at(row); }

    static QString columnTitle(int column);
    // The texts of one row as shown, column by column (also what an export writes).
    static QStringList texts(const PrintLogEntry& entry);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QList<PrintLogEntry> m_entries;
};
