#pragma once

class Cursor;
class TableStore;

// Groups the writes of a bulk walk over one cursor into one transaction of its store, so
// the walk pays for one commit instead of one per row. Each step is seen through the cursor
// at once. commit() ends the batch and throws DataError when the commit fails.
//
// Leaving the scope without commit() (an error stopped the walk) depends on the walk:
// KeepWritten commits the rows stored before the error (a server whose transaction the error
// spoilt keeps none of them, and the cursor re-reads what it holds); AllOrNothing rolls the
// whole walk back, drops the cursor's pending edit and re-reads its rows, so that screen and
// file agree.
// Either way a process killed mid-walk leaves the file as it was before the batch. After a
// failed commit the cursor re-reads the file.
class WriteBatch
{
public:
    enum class OnFailure
    {
        KeepWritten,
        AllOrNothing
    };

    explicit WriteBatch(Cursor& cursor, OnFailure onFailure = OnFailure::KeepWritten);
    ~WriteBatch();
    WriteBatch(const WriteBatch&) = delete;
    WriteBatch& operator=(const WriteBatch&) = delete;

    void commit();
    // Undoes the whole walk now, as AllOrNothing does on failure; the batch is over.
    void rollback();

private:
    void rereadQuietly() noexcept;

    Cursor& m_cursor;
    TableStore* m_store;
    OnFailure m_onFailure;
    bool m_open = false;
};
