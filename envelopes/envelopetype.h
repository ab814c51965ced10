#pragma once

#include <QString>

// The four fixed envelope sizes; the order is the column order of the geometry table.
enum class EnvelopeType
{
    C6,
    DL,
    C5,
    C4
};

inline QString envelopeTypeName(EnvelopeType type)
{
    switch (type) {
    case EnvelopeType::C6:
        return QStringLiteral("C6");
    case EnvelopeType::DL:
        return QStringLiteral("DL");
    case EnvelopeType::C5:
        return QStringLiteral("C5");
    case EnvelopeType::C4:
        return QStringLiteral("C4");
    }
    return QString();
}

// "C6", "DL", "C5" or "C4" (any letter case); false for anything else.
inline bool envelopeTypeFromName(const QString& name, EnvelopeType* type)
{
    for (EnvelopeType candidate :
         {EnvelopeType::C6, EnvelopeType::DL, EnvelopeType::C5, EnvelopeType::C4}) {
        if (name.compare(envelopeTypeName(candidate), Qt::CaseInsensitive) == 0) {
            *type = candidate;
            return true;
        }
    }
    return false;
}
