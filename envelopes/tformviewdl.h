#pragma once

#include "envelopes/envelopelayout.h"

// The DL envelope layout; never shown, it only carries the report QRDL.
class TFormViewDL : public EnvelopeLayout
{
    Q_OBJECT

public:
    explicit TFormViewDL(QObject* parent = nullptr) : EnvelopeLayout(EnvelopeType::DL, parent)
    {
        setObjectName(QStringLiteral("TFormViewDL"));
    }

    Report& QRDL() { return report(); }
};
