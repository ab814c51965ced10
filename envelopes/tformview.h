#pragma once

#include "envelopes/envelopelayout.h"

// The C6 envelope layout; never shown, it only carries the report QRC6.
class TFormView : public EnvelopeLayout
{
    Q_OBJECT

public:
    explicit TFormView(QObject* parent = nullptr) : EnvelopeLayout(EnvelopeType::C6, parent)
    {
        setObjectName(QStringLiteral("TFormView"));
    }

    Report& QRC6() { return report(); }
};
