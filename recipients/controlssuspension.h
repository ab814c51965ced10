#pragma once

#include "data/cursor.h"

// Suspends a cursor's bound controls for a scope and, whatever happens, resumes them and
// refreshes the cursor when the scope ends.
class ControlsSuspension
{
public:
    explicit ControlsSuspension(Cursor& cursor) : m_cursor(cursor) { m_cursor.disableControls(); }
    ~ControlsSuspension()
    {
        m_cursor.enableControls();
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
};
