#pragma once

#include "report/reportpagesetup.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>

// One thing to draw on a page; every position is in millimetres from the page's top-left
// corner, every text is final (hooks applied, wrapped into lines, cut to the box).
struct DrawOp
{
    enum class Kind
    {
        Text,
        Rectangle,
        Picture,
        Line,   // rect's diagonal, penWidth and penColor; rising: bottom-left to top-right
        Barcode // bars filled with color; lines (if any) under them in font
    };

    Kind kind = Kind::Text;
    QString element; // name of the element that produced it
    QRectF rect;     // the element's final box; painting is clipped to it

    // Text: one entry per line, drawn from the top of the box.
    QStringList lines;
    QFont font;
    double lineHeight = 0; // mm
    double ascent = 0;     // mm, from the top of a line to its baseline
    QColor color;
    Qt::Alignment alignment = Qt::AlignLeft;
    QColor background; // invalid: transparent

    // Rectangle.
    QColor fill;
    double penWidth = 0;
    QColor penColor;

    // Line.
    bool rising = false;

    // Bar code: the bars in mm on the page.
    QList<QRectF> bars;

    // Picture: drawn into pictureRect, clipped to rect.
    QImage picture;
    QRectF pictureRect;

    QString text() const { return lines.join(QLatin1Char('\n')); }
};

struct DocumentPage
{
    QList<DrawOp> ops; // in drawing order

    const DrawOp* find(const QString& element) const
    {
        for (const DrawOp& op : ops) {
            if (op.element == element)
                return &op;
        }
        return nullptr;
    }
};

struct ReportDocument
{
    ReportPageSetup page;
    QList<DocumentPage> pages;
};
