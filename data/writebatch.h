#pragma once

class Cursor;
class TableStore;

// Groups the writes of a bulk walk over one cursor into one transaction of its store, so
// the walk pays for one commit instead of one per row. commit() ends the batch and throws
// DataError when the commit fails; checkpoint() commits what is written so far and goes on
// batching, so a killed process loses at most the writes since the last checkpoint. Leaving
// the scope without commit() (an error stopped the walk) still commits what was written:
// rows stored before the error stay stored. After a failed commit the cursor re-reads the
// file at its next refresh.
class WriteBatch
{
public:
    explicit WriteBatch(Cursor& cursor);
    ~WriteBatch();
    WriteBatch(const WriteBatch&) = delete;
    WriteBatch& operator=(const WriteBatch&) = delete;

    void checkpoint();
    void commit();

private:
    TableStore* m_store;
    bool m_open = false;
};
