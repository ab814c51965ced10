#pragma once

#include <QString>

// The category line printed at the top of an envelope, from the recipient's marks; a mark
// counts only when it holds exactly "True".
class CategoryLine
{
public:
    static QString text(const QString& metZakaz, const QString& metOpis,
                        const QString& metUvedomlenie);
};
