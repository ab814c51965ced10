/*
 * Keeps one cursor's side of a master–detail tie: which master and fields it follows and whether
 * its rows are stale. On the master side it also lists the details to mark stale. follow registers
 * this link with the master's link, and candidates narrows a detail's rows to those that may
 * match.
 */
#include "data/masterlink.h"

#include "data/cursor.h"

#include <algorithm>

void MasterLink::follow(Cursor* master, MasterLink& masterLink, int masterField, int detailField)
{
    m_master = master;
    m_masterField = masterField;
    m_detailField = detailField;
    masterLink.m_details.append(this);
    m_stale = true;
}

QVariant MasterLink::masterKey() const
{
    // Null when the master is closed or has no rows, so that its details show nothing.
    return m_master->isOpen() && !m_master->isEmpty() ? m_master->value(m_masterField) : QVariant();
}

std::pair<MasterLink::Rows::iterator, MasterLink::Rows::iterator>
MasterLink::candidates(Rows& rows, const QVariant& key, int detailSlot, bool orderedByDetail) const
{
    auto begin = rows.begin();
    auto end = rows.end();
    // A null key gives an empty range.
    if (key.isNull())
        return {end, end};
    if (!orderedByDetail)
        return {begin, end};
    // The detail rows of one master row are one run of the index.
    const qlonglong k = key.toLongLong();
    auto keyOf = [detailSlot](const CursorRow* r) { return r->values.at(detailSlot).toLongLong(); };
    begin = std::lower_bound(begin, end, k,
                             [&](const CursorRow* r, qlonglong v) { return keyOf(r) < v; });
    end = std::upper_bound(begin, end, k,
                           [&](qlonglong v, const CursorRow* r) { return v < keyOf(r); });
    return {begin, end};
}

void MasterLink::markDetailsStale() const
{
    for (const MasterLink* detail : m_details)
        detail->setStale(true);
}
