#pragma once

#include "report/reportfont.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QSizeF>
#include <QString>

// Page of a designer template: a named paper (or "custom") and the sheet's size as it lies
// after the orientation is applied, margins in mm.
struct TemplatePage
{
    QString paper = QStringLiteral("A4"); // A3, A4, A5, C4, C5, C6, DL, Letter or custom
    bool landscape = false;
    QSizeF size{210, 297}; // mm, as the sheet lies
    QMarginsF margins{10, 10, 10, 10};

    bool operator==(const TemplatePage&) const = default;
};

// One element of the master data band, placed in mm from the band's top-left corner.
struct TemplateElement
{
    enum class Kind
    {
        Text,      // static text mixed with field references [DATASET."Field"]
        Rectangle, // filled and/or outlined
        Line,      // the box's diagonal; a box of height 0 (or width 0) is a straight line
        Picture,   // embedded picture or a picture file
        Barcode,   // the text (field references expanded) as a bar code
        Date       // the print date
    };
    enum class Sizing
    {
        Fixed,      // the box as drawn; the text is cut at its bottom
        AutoWidth,  // one line; the box follows the text
        AutoHeight, // the box grows downward as far as the text needs
    };
    enum class Symbology
    {
        Code128,
        Ean13,
        QrCode
    };

    Kind kind = Kind::Text;
    QString name;
    QRectF rect{0, 0, 50, 10};

    // Texts, dates and bar codes.
    QString text;
    ReportFont font; // Arial 10 unless changed
    QColor color = Qt::black;
    Qt::Alignment alignment = Qt::AlignLeft; // left, centre, right
    bool opaque = false;                     // paints `background` behind the element
    QColor background = Qt::white;
    bool wrap = true;
    Sizing sizing = Sizing::Fixed;

    // Rectangles and lines: fill (invalid = none), outline pen (width 0 = none).
    QColor fill;
    double penWidth = 0.2; // mm
    QColor penColor = Qt::black;
    bool lineRising = false;

    // Pictures: embedded pixels, else a file (relative names from the template's folder).
    QImage picture;
    QString pictureFile;
    bool stretch = false; // scaled to the box; otherwise 96 pixels per inch, cut at the box

    // Bar codes.
    Symbology symbology = Symbology::Code128;
    bool barcodeText = true;

    bool isTextual() const { return kind == Kind::Text || kind == Kind::Date; }
    bool operator==(const TemplateElement&) const = default;
};

// A designer template: one master data band that prints once per row of its dataset.
struct ReportTemplate
{
    static constexpr int kFormatVersion = 1;

    TemplatePage page;
    QString dataset = QStringLiteral("RDS_REPORT_HEADER");
    double bandHeight = 50;          // mm
    QList<TemplateElement> elements; // in drawing order, each later one over the earlier ones

    bool isEmpty() const { return elements.isEmpty(); }
    bool operator==(const ReportTemplate&) const = default;
};
