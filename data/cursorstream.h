#pragma once

#include "data/packedrow.h"
#include "data/tablestore.h"

#include <QString>
#include <QVariant>

#include <memory>

class Cursor;

// A forward walk over the rows of a cursor that pass its filter, in its order, reading the
// values as the cursor gives them (calculated fields included). Over a cursor opened with
// streamed rows each row is read from the file (from a server, a page of rows at a time) as
// the walk reaches it, so a walk over every row takes the same memory at any size of the table;
// over any other cursor it walks the rows the cursor holds. The cursor's order must then be by text
// fields or by the stored order. The walk must end before the cursor closes; its current row is its
// own.
class CursorStream
{
public:
    explicit CursorStream(const Cursor& cursor);
    ~CursorStream();
    CursorStream(const CursorStream&) = delete;
    CursorStream& operator=(const CursorStream&) = delete;

    // To the first row; a walk that has not moved since is not read again.
    void first();
    void next();
    bool eof() const { return m_eof; }
    QVariant value(const QString& field) const;

private:
    void stepToPassing();

    const Cursor& m_cursor;
    std::unique_ptr<TableStore::RowReader> m_reader;
    PackedRow::Builder m_builder;
    PackedRow m_row;
    int m_position = -1; // over a cursor that holds its rows
    bool m_eof = true;
    bool m_atFirst = false;
};
