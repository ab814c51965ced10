/*
 * Table model over a list of log entries. texts() builds one row's column strings and serves three
 * uses: display, export, and sort values for every column except Date. The Date column sorts by a
 * number combining the day and the log key. setEntries replaces the whole list inside a model
 * reset.
 */
#include "printlog/printlogmodel.h"

namespace {

QString recipientText(const PrintLogEntry& entry)
{
    // All three addressee fields empty means the recipient row was not found, so a marker is
    // shown. An entry with only the name empty still shows an empty name.
    return entry.name.isEmpty() && entry.adres.isEmpty() && entry.indexPost.isEmpty()
               ? QStringLiteral("(получатель удалён)")
               : entry.name;
}

} // namespace

void PrintLogModel::setEntries(QList<PrintLogEntry> entries)
{
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
}

QString PrintLogModel::columnTitle(int column)
{
    // The titles follow the order of the Column enum.
    static const char* const titles[] = {"Дата",    "Получатель", "Индекс",      "Адрес",
                                         "Конверт", "Вид",        "Отправитель", "ШПИ"};
    return column >= 0 && column < ColumnCount ? QString::fromUtf8(titles[column]) : QString();
}

QStringList PrintLogModel::texts(const PrintLogEntry& entry)
{
    return {entry.date.toString(QStringLiteral("dd.MM.yyyy")),
            recipientText(entry),
            entry.indexPost,
            entry.adres,
            entry.razmer,
            entry.kindText(),
            entry.sender,
            entry.shpi};
}

int PrintLogModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_entries.size());
}

int PrintLogModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant PrintLogModel::data(const QModelIndex& index, int role) const
{
    // isValid rules out negative rows and columns. The upper bounds guard against indexes that
    // outlive a reset.
    if (!index.isValid() || index.row() >= m_entries.size() || index.column() >= ColumnCount)
        return {};
    const PrintLogEntry& entry = m_entries.at(index.row());
    if (role == Qt::DisplayRole)
        return texts(entry).at(index.column());
    if (role == SortRole) {
        // Ties keep the order of logging.
        if (index.column() == Date)
            return entry.date.toJulianDay() * 1000000LL + entry.kodPrintDay;
        return texts(entry).at(index.column());
    }
    return {};
}

QVariant PrintLogModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return columnTitle(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}
