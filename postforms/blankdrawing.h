#pragma once

#include "postforms/blankitem.h"

#include <QList>
#include <QPointF>
#include <QString>

struct ReportElement;

// Turns a blank's items into report elements, drawn before the data printed over them. The
// elements are named after the blank: "QRImage1.7", or "QRImage1.senderIndex" for an item
// that carries a name.
class BlankDrawing
{
public:
    static void append(QList<ReportElement>& elements, const QList<BlankItem>& items,
                       const QPointF& origin, const QString& name);

    // A dashed line along the longer side of rect: dashes of the line's own thickness,
    // each named `name`.
    static void appendDashes(QList<ReportElement>& elements, const QRectF& rect,
                             const QString& name);

    static constexpr double kThinPen = 0.265; // one pixel at 96 pixels per inch
    static constexpr double kHeavyPen = 0.4;
};
