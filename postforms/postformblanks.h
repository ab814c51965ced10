#pragma once

#include "postforms/blankitem.h"

#include <QList>
#include <QSize>
#include <QSizeF>

// The blanks of the postal forms, drawn by us from public descriptions of the forms (no real
// logo or emblem). Each keeps the physical size of a picture of the given pixels at 96 pixels
// per inch, the size the report geometry was laid out for.
namespace PostFormBlanks {

constexpr QSize kRegisterHeaderPixels{652, 227};
constexpr QSize kRegisterClosingPixels{652, 338};
constexpr QSize kNotificationPixels{568, 850};
constexpr QSize kInventoryPixels{523, 741};

inline QSizeF millimetres(QSize pixels)
{
    return QSizeF(pixels.width() * 25.4 / 96, pixels.height() * 25.4 / 96);
}

// Form 103: the header with the table head, and the closing part with totals and signatures.
const QList<BlankItem>& registerHeader();
const QList<BlankItem>& registerClosing();
// Form 119: the return part addressed to the sender above the fold, the item's addressee
// and the delivery block below. Index boxes are named "senderIndex" and "recipientIndex".
const QList<BlankItem>& notification();
// Form 107, one copy.
const QList<BlankItem>& inventory();

} // namespace PostFormBlanks
