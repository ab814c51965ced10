#pragma once

#include "report/reportelement.h"

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

// Encodes a text as a bar code (through zint) into bars measured in the symbol's own
// modules; the caller scales them to its box.
class BarcodeEncoder
{
public:
    struct Symbol
    {
        QList<QRectF> bars;  // module units, origin at the symbol's top-left corner
        QSizeF size;         // the whole symbol, module units
        QString text;        // the human-readable text (EAN-13 with its check digit)
        bool square = false; // a two-dimensional symbol that must keep its shape
    };

    // False with *error in Russian when the text cannot be encoded in that symbology.
    static bool encode(ReportElement::Symbology symbology, const QString& text, Symbol* symbol,
                       QString* error);
};
