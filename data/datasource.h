#pragma once

#include <QObject>

class Cursor;

// What a bound control listens to: every change of the current row or of its data, and
// every change of the cursor's state.
class DataSource : public QObject
{
    Q_OBJECT

public:
    explicit DataSource(Cursor* dataSet, QObject* parent = nullptr);
    Cursor* dataSet() const { return m_dataSet; }

Q_SIGNALS:
    void dataChange();
    void stateChange();

private:
    Cursor* m_dataSet;
};
