#pragma once

#include <QAbstractTableModel>
#include <QList>

class Cursor;

// A read-only table over the rows of a cursor that pass its filter, in the cursor's order.
// A row being inserted is shown as an extra last row until it is stored or dropped.
class CursorTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    struct Column
    {
        QString field;
        QString title;
        int width;
        Qt::Alignment alignment = Qt::AlignLeft;
        Qt::Alignment titleAlignment = Qt::AlignLeft;
    };

    CursorTableModel(Cursor* cursor, QList<Column> columns, QObject* parent = nullptr);

    Cursor* cursor() const { return m_cursor; }
    const QList<Column>& columns() const { return m_columns; }
    // The row shown for the cursor's current (or inserting) row; -1 when there is none.
    int currentRow() const;
    int storedRowCount() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    bool inserting() const;
    void resetIfShapeChanged();
    void rowChanged(int row);

    Cursor* m_cursor;
    QList<Column> m_columns;
    QList<int> m_fieldIndexes;
    int m_shownRows = 0;
};
