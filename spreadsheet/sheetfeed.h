#pragma once

class SheetData;

// Hears of a sheet's rows while the reader still reads the rest of it, so that the rows
// read can be used meanwhile.
class SheetFeed
{
public:
    virtual ~SheetFeed() = default;
    // The rows before `row` hold their final cells in `sheet`, unless rowsUnsettled() follows.
    virtual void rowsSettled(const SheetData& sheet, int row) = 0;
    // A row said to be settled has changed after all (the file lists its rows out of order):
    // whatever was done with the settled rows is to be undone. No rows are announced after
    // this; the sheet is whole once the read succeeds.
    virtual void rowsUnsettled() = 0;
};
