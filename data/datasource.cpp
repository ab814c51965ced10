/*
 * Forwards a cursor's signals to one object: moving, resetting, updating a row or changing a field
 * all become dataChange, and a state change becomes stateChange.
 */
#include "data/datasource.h"

#include "data/cursor.h"

DataSource::DataSource(Cursor* dataSet, QObject* parent) : QObject(parent), m_dataSet(dataSet)
{
    connect(dataSet, &Cursor::currentChanged, this, &DataSource::dataChange);
    connect(dataSet, &Cursor::rowsReset, this, &DataSource::dataChange);
    connect(dataSet, &Cursor::rowUpdated, this, &DataSource::dataChange);
    connect(dataSet, &Cursor::fieldChanged, this, &DataSource::dataChange);
    connect(dataSet, &Cursor::stateChanged, this, &DataSource::stateChange);
}
