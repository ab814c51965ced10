#pragma once

#include "envelopes/envelopetype.h"

#include <QList>
#include <QRectF>

// What an element of the envelope layouts is; every layout has the same elements.
struct EnvelopeElementDef
{
    enum class Style
    {
        Label,       // static text, 8 pt bold italic, width follows the text
        Caption,     // static text, 5 pt bold italic, width follows the text
        OneLineData, // data text, 14 pt bold, width follows the text
        BoxData,     // data text, 14 pt bold, fixed box, wraps at spaces
        CentredData, // data text, bold, centred in a fixed box
        Category,    // the category line, 14 pt underlined, grows downward
        Stencil,     // the index in the "ZIPcode" stencil font, 52 pt
        Bar,         // black filled rectangle
        FramedBar,   // white fill, double-width black outline
        StampEdge,   // white fill, single-width black outline
        Logo,        // picture at its own size, cut off at the box
    };

    const char* name;
    Style style;
    const char* source; // "Klient", "MyData" or nullptr for static elements
    const char* field;  // field of the source, or the static text
    double points;      // font size where the style has no fixed one
    QRectF rect[4];     // mm from the envelope's edges, one per EnvelopeType
};

// The elements in drawing order: each later one covers the earlier ones.
const QList<EnvelopeElementDef>& envelopeElements();
