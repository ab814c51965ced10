#pragma once

#include <QString>

// The postal index as the notification blank prints it: three spaces after every character
// but the last, which at 11 pt puts one digit into each box of the blank.
class IndexSpacing
{
public:
    static QString spaced(const QString& index);
};
