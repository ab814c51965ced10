/*
 * Shows a Cursor's stored rows as a flat table, plus one extra last row while the cursor is
 * inserting. Field indexes are looked up once per column. data reads stored rows with valueAt and
 * the extra row from the cursor's pending values. m_shownRows holds the row count the view last
 * saw, so a state change resets the model only when the extra row appears or goes, and otherwise
 * just repaints the current row.
 */
#include "controls/cursortablemodel.h"

#include "data/cursor.h"

CursorTableModel::CursorTableModel(Cursor* cursor, QList<Column> columns, QObject* parent)
    : QAbstractTableModel(parent), m_cursor(cursor), m_columns(std::move(columns))
{
    // The columns are fixed from here on, so each field is looked up only once.
    for (const Column& column : std::as_const(m_columns))
        m_fieldIndexes.append(m_cursor->fieldIndex(column.field));
    m_shownRows = rowCount();

    // rowsReset may change both the order and the count of rows, so the whole view is reset.
    connect(m_cursor, &Cursor::rowsReset, this, [this] {
        beginResetModel();
        m_shownRows = rowCount();
        endResetModel();
    });
    connect(m_cursor, &Cursor::stateChanged, this, &CursorTableModel::resetIfShapeChanged);
    connect(m_cursor, &Cursor::rowUpdated, this, &CursorTableModel::rowChanged);
    // Edits land in the current row, so only that row is repainted.
    connect(m_cursor, &Cursor::fieldChanged, this, [this] { rowChanged(currentRow()); });
}

bool CursorTableModel::inserting() const
{
    return m_cursor->state() == Cursor::State::Insert;
}

int CursorTableModel::storedRowCount() const
{
    return m_cursor->isOpen() ? m_cursor->recordCount() : 0;
}

int CursorTableModel::currentRow() const
{
    // While inserting, the current row is the extra row just past the stored ones: with 5 stored
    // rows it is row 5.
    if (inserting())
        return storedRowCount();
    return m_cursor->recNo();
}

void CursorTableModel::resetIfShapeChanged()
{
    // Starting or ending an insert adds or removes the extra row; an edit changes nothing.
    if (rowCount() == m_shownRows) {
        // Same row count, as when an edit starts or ends, so only the current row needs
        // repainting.
        rowChanged(currentRow());
        return;
    }
    beginResetModel();
    m_shownRows = rowCount();
    endResetModel();
}

void CursorTableModel::rowChanged(int row)
{
    // Skips -1 and rows past the end, and skips a model with no columns, which has no valid index
    // range.
    if (row >= 0 && row < rowCount() && !m_columns.isEmpty())
        Q_EMIT dataChanged(index(row, 0), index(row, int(m_columns.size()) - 1));
}

int CursorTableModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return storedRowCount() + (inserting() ? 1 : 0);
}

int CursorTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant CursorTableModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const Column& column = m_columns.at(index.column());
    switch (role) {
    case Qt::DisplayRole: {
        const int field = m_fieldIndexes.at(index.column());
        // The extra row has no stored values yet, so it shows the cursor's pending field values.
        const bool insertRow = inserting() && index.row() == storedRowCount();
        const QVariant value =
            insertRow ? m_cursor->value(field) : m_cursor->valueAt(index.row(), field);
        // Line breaks typed into a multi-line box would hide the rest of the text in a cell.
        QString text = value.toString();
        text.replace(QLatin1Char('\r'), QLatin1Char(' '))
            .replace(QLatin1Char('\n'), QLatin1Char(' '));
        return text;
    }
    case Qt::TextAlignmentRole:
        // Cells are always centred vertically, whatever horizontal alignment the column asks for.
        return QVariant::fromValue(column.alignment | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant CursorTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The vertical header and out-of-range sections fall back to the base class.
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return m_columns.at(section).title;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(m_columns.at(section).titleAlignment | Qt::AlignVCenter);
    return {};
}

Qt::ItemFlags CursorTableModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // No ItemIsEditable flag, so the view never starts an in-cell editor.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}
