#pragma once

#include "report/reportband.h"
#include "report/reportpagesetup.h"

#include <QList>
#include <QPair>
#include <QRectF>

// The paper of a form and its bands, in printing order, with their heights in mm.
struct PostFormPageDef
{
    ReportPageSetup page;
    QList<QPair<ReportBand::Type, double>> bands;
};

// What an element of the postal-form reports is.
struct PostFormElementDef
{
    enum class Style
    {
        // A blank of PostFormBlanks at its own size, drawn as vector elements named
        // "<name>.<item>" (there is no element <name> itself).
        BlankAtCorner, // at the frame's top-left corner
        BlankCentred,  // centred in the frame
        Cell,          // thin black outline of fixed size
        CutLine,       // dashed line
        DateLine,      // the print date, opaque, left aligned, width follows the text
        RowNumber,     // running number of the row, opaque, centred, fixed size
        Addressee,     // data text, opaque, left aligned, grows downward with its text
        FieldText,     // data text, bold, transparent, fixed box: wraps, cut off at the bottom
        IndexText,     // data text, bold, transparent, one line centred on the box
    };
    enum class Blank
    {
        None,
        RegisterHeader,
        RegisterClosing,
        Notification,
        Inventory
    };

    ReportBand::Type band;
    const char* name;
    Style style;
    const char* source; // "Klient", "MyData" or nullptr
    const char* field;
    double points;
    QRectF rect; // mm from the band's top-left corner
    Blank blank = Blank::None;
};

// The elements of each form in drawing order: each later one covers the earlier ones.
namespace PostFormGeometry {
PostFormPageDef registerPage();
PostFormPageDef notificationPage();
PostFormPageDef inventoryPage();
const QList<PostFormElementDef>& registerElements();
const QList<PostFormElementDef>& notificationElements();
const QList<PostFormElementDef>& inventoryElements();
} // namespace PostFormGeometry
