#pragma once

#include <QRectF>

// One stroke or word of a blank form, placed in millimetres from the blank's top-left corner.
// The blanks are drawn as vectors from these items, so they print sharp at any resolution.
struct BlankItem
{
    enum class Kind
    {
        Rule,   // a filled line (its rect is the line), for writing on
        Frame,  // a thin outlined rectangle: table cells, tick boxes, stamp areas
        Heavy,  // an outlined rectangle with a heavier pen: index boxes, the emblem
        Dashes, // a dashed line along the rect's longer side: fold and cut lines
        Label,  // a text in the regular face
        Title   // a text in the bold face
    };

    Kind kind;
    QRectF rect;
    // Texts: the words. Strokes: an optional name that data must land on ("senderIndex");
    // tests and the layout find the stroke by it.
    const char* text = nullptr;
    double points = 8;                       // texts only
    Qt::Alignment alignment = Qt::AlignLeft; // texts only
};
