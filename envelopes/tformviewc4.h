#pragma once

#include "envelopes/envelopelayout.h"

// The C4 envelope layout; never shown, it only carries the report QRC4.
class TFormViewC4 : public EnvelopeLayout
{
    Q_OBJECT

public:
    explicit TFormViewC4(QObject* parent = nullptr) : EnvelopeLayout(EnvelopeType::C4, parent)
    {
        setObjectName(QStringLiteral("TFormViewC4"));
    }

    Report& QRC4() { return report(); }
};
