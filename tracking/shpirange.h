#pragma once

#include <QDate>
#include <QString>

// A range of identifiers the post office handed out: `count` consecutive item numbers from
// `first`; the first `used` of them have been issued.
struct ShpiRange
{
    int kod = 0;
    QString first; // 14 digits
    int count = 0;
    int used = 0;
    QDate added;

    int remaining() const { return count - used; }
    QString last() const;
};
