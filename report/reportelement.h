#pragma once

#include "report/reportfont.h"

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>

#include <functional>

// One element of a band, placed in millimetres from the band's top-left corner.
struct ReportElement
{
    enum class Kind
    {
        StaticText,
        DataText,
        Rectangle,
        Picture,
        SystemData,
        FieldText, // static text mixed with field references: [SOURCE."Field"]
        Line,      // from the box's top-left to its bottom-right corner (or rising)
        Barcode    // the text (field references expanded) encoded as a bar code
    };
    // Fixed: wraps at spaces, cut off at the bottom. AutoWidth: one line, the box follows the
    // text. AutoHeight: wraps at spaces, the box grows downward as far as the text needs.
    enum class Sizing
    {
        Fixed,
        AutoWidth,
        AutoHeight
    };
    enum class SystemField
    {
        Date,
        RowNumber,
        PageNumber
    };
    enum class Symbology
    {
        Code128,
        Ean13,
        QrCode
    };
    // Gets the text about to be drawn for the current row and returns the text to draw.
    using TextHook = std::function<QString(const QString& text)>;

    QString name;
    Kind kind = Kind::StaticText;
    QRectF rect; // mm, relative to the band

    // Texts.
    QString text;   // static text
    QString source; // named row source of a data text
    QString field;  // field of that source
    SystemField systemField = SystemField::Date;
    ReportFont font;
    QColor color = Qt::black;
    Qt::Alignment alignment = Qt::AlignLeft;
    bool opaque = false;
    QColor background = Qt::white;
    Sizing sizing = Sizing::Fixed;
    bool wrap = true; // a fixed or growing box wraps at spaces; false keeps one line per break
    TextHook textHook;

    // Texts that must fit their box (see ReportLayouter::setOverflowSink): the box holds all
    // the lines, no line is wider than the box, a growing box stays within its height, and the
    // text, with its opaque background, leaves the text of the element keepClearOf (laid out
    // earlier in the same band) uncovered. Below 1, minFontScale lets the layouter shrink a
    // text that does not fit step by step down to that share of its size before cutting it.
    bool checkFit = false;
    double minFontScale = 1.0;
    QString keepClearOf;

    // Rectangles: fill (invalid colour = none) and outline (pen width 0 = none).
    QColor fill;
    double penWidth = 0; // mm
    QColor penColor = Qt::black;

    // Lines: pen width and colour as above; rising lines go from bottom-left to top-right.
    bool lineRising = false;

    // Bar codes: drawn in `color`, stretched to the box (square symbols keep their shape);
    // with barcodeText the encoded text is printed under the bars in `font`.
    Symbology symbology = Symbology::Code128;
    bool barcodeText = true;

    // Pictures: drawn at 96 pixels per inch from the top-left corner, cut off at the box,
    // unless scaled to the box.
    QImage picture;
    bool scalePicture = false;

    bool isText() const
    {
        return kind == Kind::StaticText || kind == Kind::DataText || kind == Kind::SystemData ||
               kind == Kind::FieldText;
    }
};
