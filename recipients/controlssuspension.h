#pragma once

#include "data/cursor.h"

// Suspends a cursor's bound controls for a scope and, whatever happens, resumes them when the
// scope ends. A walk that stores rows also refreshes the cursor at the end, so that the
// controls show what the file holds; a walk that only reads leaves the cursor as it is.
class ControlsSuspension
{
public:
    enum class AtEnd
    {
        Refresh,
        KeepCursor
    };

    explicit ControlsSuspension(Cursor& cursor, AtEnd atEnd = AtEnd::Refresh)
        : m_cursor(cursor), m_atEnd(atEnd)
    {
        m_cursor.disableControls();
    }
    ~ControlsSuspension()
    {
        m_cursor.enableControls();
        if (m_atEnd != AtEnd::Refresh)
            return;
        try {
            if (m_cursor.isOpen())
                m_cursor.refresh();
        } catch (...) {
            // The walk's own failure, if any, is the one reported.
        }
    }
    ControlsSuspension(const ControlsSuspension&) = delete;
    ControlsSuspension& operator=(const ControlsSuspension&) = delete;

private:
    Cursor& m_cursor;
    AtEnd m_atEnd;
};
