#pragma once

#include <QPointF>
#include <QTransform>

// Corrects where a printer puts its print: the whole drawing is stretched by scaleX/scaleY
// about the sheet's top-left corner, then moved by offsetX/offsetY millimetres.
struct PageCalibration
{
    double offsetX = 0; // mm, positive to the right
    double offsetY = 0; // mm, positive downward
    double scaleX = 1;
    double scaleY = 1;

    bool isIdentity() const { return offsetX == 0 && offsetY == 0 && scaleX == 1 && scaleY == 1; }

    // Where a point given in mm from the sheet's corner is drawn, in mm.
    QPointF map(const QPointF& mm) const
    {
        return QPointF(offsetX + scaleX * mm.x(), offsetY + scaleY * mm.y());
    }
    // The same for a painter that works in device dots.
    QTransform transform(double dotsPerMmX, double dotsPerMmY) const
    {
        return QTransform(scaleX, 0, 0, scaleY, offsetX * dotsPerMmX, offsetY * dotsPerMmY);
    }

    bool operator==(const PageCalibration&) const = default;
};
