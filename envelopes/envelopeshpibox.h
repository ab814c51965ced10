#pragma once

#include "envelopes/envelopetype.h"

#include <QRectF>

class EnvelopeOutput;
class ShpiPrinting;

// Where an envelope carries its postal identifier (bar code with the digits under it): the
// free area above the recipient block, clear of the category line and the stamp corner.
class EnvelopeShpiBox
{
public:
    // Millimetres from the top-left corner of the layout's detail band.
    static QRectF rect(EnvelopeType type);
    // Lets the print run's identifiers show on all four layouts.
    static void addPlaces(ShpiPrinting& shpi, EnvelopeOutput& output);
};
