#pragma once

#include "data/cursorrow.h"

#include <QList>
#include <QVariant>

#include <vector>

class Cursor;

// The tie between a master cursor and its detail cursors: a detail shows only the rows whose
// detail field equals the master field of the master's current row. When the master moves,
// its details are only marked stale; each finds its rows again when it is next read.
class MasterLink
{
public:
    // Makes this cursor (whose link this is) a detail of master (whose link is masterLink).
    void follow(Cursor* master, MasterLink& masterLink, int masterField, int detailField);
    bool hasMaster() const { return m_master != nullptr; }
    Cursor* master() const { return m_master; }
    int masterField() const { return m_masterField; }
    int detailField() const { return m_detailField; }

    // The master field of the master's current row; null when it has none.
    QVariant masterKey() const;
    using Rows = std::vector<CursorRow*>;
    // The rows that may belong to the key: one run when rows are ordered by the detail
    // field, otherwise all of them (the caller tests each).
    std::pair<Rows::iterator, Rows::iterator>
    candidates(Rows& rows, const QVariant& key, int detailSlot, bool orderedByDetail) const;

    bool isStale() const { return m_stale; }
    void setStale(bool stale) const { m_stale = stale; }
    // The master side: every detail must find its rows again.
    void markDetailsStale() const;

private:
    Cursor* m_master = nullptr;
    int m_masterField = -1;
    int m_detailField = -1;
    mutable bool m_stale = false;
    QList<const MasterLink*> m_details;
};
