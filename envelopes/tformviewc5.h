#pragma once

#include "envelopes/envelopelayout.h"

// The C5 envelope layout; never shown, it only carries the report QRC5.
class TFormViewC5 : public EnvelopeLayout
{
    Q_OBJECT

public:
    explicit TFormViewC5(QObject* parent = nullptr) : EnvelopeLayout(EnvelopeType::C5, parent)
    {
        setObjectName(QStringLiteral("TFormViewC5"));
    }

    Report& QRC5() { return report(); }
};
