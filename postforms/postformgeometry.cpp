/*
 * Holds the page setups and element tables for the three postal-form reports. Each page is A4 with
 * its own orientation and margins, plus its bands and their heights. Each element row names its
 * band, style, data source and rectangle in millimetres, and blank rows also name the
 * PostFormBlanks blank to draw. The element lists are built once, on first use, and returned by
 * reference.
 */
#include "postforms/postformgeometry.h"

namespace {
using S = PostFormElementDef::Style;
using B = PostFormElementDef::Blank;
constexpr auto Title = ReportBand::Type::Title;
constexpr auto Detail = ReportBand::Type::Detail;
constexpr auto Summary = ReportBand::Type::Summary;
constexpr auto PageFooter = ReportBand::Type::PageFooter;

// Fills every page field. The size follows the orientation, so Landscape gives 297 x 210 mm.
ReportPageSetup a4(QPageLayout::Orientation orientation, const QMarginsF& margins)
{
    ReportPageSetup page;
    page.paper = QPageSize::A4;
    page.orientation = orientation;
    page.size = orientation == QPageLayout::Portrait ? QSizeF(210, 297) : QSizeF(297, 210);
    page.margins = margins;
    page.copies = 1;
    page.duplex = false;
    return page;
}
} // namespace

// Margins left, top, right, bottom.
PostFormPageDef PostFormGeometry::registerPage()
{
    // Printable width is 210 - 20 - 15 = 175 mm, room for the 173.83 mm header blank. The Detail
    // band is one 12.70 mm table row.
    return {a4(QPageLayout::Portrait, {20, 10, 15, 10}),
            {{Title, 60.06}, {Detail, 12.70}, {Summary, 91.28}}};
}

PostFormPageDef PostFormGeometry::notificationPage()
{
    return {a4(QPageLayout::Portrait, {15, 15, 15, 15}), {{Detail, 254.79}}};
}

PostFormPageDef PostFormGeometry::inventoryPage()
{
    return {a4(QPageLayout::Landscape, {5, 5, 5, 5}), {{Detail, 196.06}, {PageFooter, 3.97}}};
}

// One row per element, kept as a table: band, name, style, source, field, points, L T W H.
// clang-format off
const QList<PostFormElementDef>& PostFormGeometry::registerElements()
{
    // The cells overlap their neighbours by about 0.26 mm, one pixel at 96 dpi: the first ends at
    // 9.79 and the second starts at 9.53, so adjacent outlines fall on each other.
    static const QList<PostFormElementDef> elements{
        {Title, "QRImage1", S::BlankAtCorner, nullptr, nullptr, 0, {0.00, 0.00, 173.83, 60.06}, B::RegisterHeader},
        {Title, "QRSysData1", S::DateLine, nullptr, nullptr, 8, {107.95, 0.00, 14.55, 4.50}},
        {Detail, "QRShape3", S::Cell, nullptr, nullptr, 0, {0.00, 0.00, 9.79, 12.70}},
        {Detail, "QRShape4", S::Cell, nullptr, nullptr, 0, {9.53, 0.00, 61.65, 12.70}},
        {Detail, "QRShape2", S::Cell, nullptr, nullptr, 0, {70.91, 0.00, 26.19, 12.70}},
        {Detail, "QRShape1", S::Cell, nullptr, nullptr, 0, {96.84, 0.00, 14.29, 12.70}},
        {Detail, "QRShape5", S::Cell, nullptr, nullptr, 0, {110.86, 0.00, 21.17, 12.70}},
        {Detail, "QRShape6", S::Cell, nullptr, nullptr, 0, {131.76, 0.00, 21.17, 12.70}},
        {Detail, "QRShape7", S::Cell, nullptr, nullptr, 0, {152.66, 0.00, 19.84, 12.70}},
        {Detail, "QRSysData2", S::RowNumber, nullptr, nullptr, 8, {0.53, 4.23, 8.47, 3.97}},
        {Detail, "QRDBText1", S::Addressee, "Klient", "Name", 8, {10.58, 0.79, 60.06, 10.85}},
        {Summary, "QRImage2", S::BlankAtCorner, nullptr, nullptr, 0, {0.00, 0.00, 173.83, 91.28}, B::RegisterClosing},
    };
    return elements;
}

const QList<PostFormElementDef>& PostFormGeometry::notificationElements()
{
    // The 150.28 x 224.90 blank is centred in its 179.65 x 250.30 frame, about 14.69 mm in and
    // 12.70 mm down. The recipient index boxes span 106.06 to 137.62 in the blank, a centre of
    // 121.84. Adding 14.69 and the frame's 0.26 gives 136.79, the centre of QRDBText3 (122.24 +
    // 29.10 / 2).
    static const QList<PostFormElementDef> elements{
        {Detail, "QRImage1", S::BlankCentred, nullptr, nullptr, 0, {0.26, 0.26, 179.65, 250.30}, B::Notification},
        {Detail, "QRDBText4", S::FieldText, "MyData", "Name", 10, {91.02, 56.09, 60.85, 10.58}},
        {Detail, "QRDBText5", S::FieldText, "MyData", "Adres", 10, {92.60, 70.38, 59.27, 10.58}},
        {Detail, "QRDBText1", S::IndexText, "MyData", "IndexPost", 11, {79.11, 88.90, 28.84, 5.03}},
        {Detail, "QRDBText6", S::FieldText, "Klient", "Name", 10, {40.48, 157.96, 110.07, 4.50}},
        {Detail, "QRDBText2", S::FieldText, "Klient", "Adres", 10, {29.90, 164.84, 90.75, 10.85}},
        {Detail, "QRDBText3", S::IndexText, "Klient", "IndexPost", 11, {122.24, 170.39, 29.10, 5.29}},
    };
    return elements;
}

const QList<PostFormElementDef>& PostFormGeometry::inventoryElements()
{
    // Two inventory copies sit side by side on one landscape sheet. The second copy's fields sit
    // 148.69 mm right of the first (171.71 - 23.02), matching its blank's 148.70 offset, with the
    // cut line between them at 143.14.
    static const QList<PostFormElementDef> elements{
        {Detail, "QRImage1", S::BlankAtCorner, nullptr, nullptr, 0, {0.00, 0.00, 138.38, 196.06}, B::Inventory},
        {Detail, "QRDBText4", S::FieldText, "Klient", "Name", 10, {23.02, 49.48, 107.16, 4.50}},
        {Detail, "QRDBText5", S::FieldText, "Klient", "Adres", 10, {23.02, 55.56, 107.16, 11.64}},
        {Detail, "QRShape1", S::CutLine, nullptr, nullptr, 0, {143.14, 0.00, 0.26, 196.32}},
        {Detail, "QRImage2", S::BlankAtCorner, nullptr, nullptr, 0, {148.70, 0.00, 138.38, 196.06}, B::Inventory},
        {Detail, "QRDBText1", S::FieldText, "Klient", "Name", 10, {171.71, 49.48, 107.16, 4.50}},
        {Detail, "QRDBText2", S::FieldText, "Klient", "Adres", 10, {171.71, 55.56, 107.16, 11.64}},
    };
    return elements;
}
// clang-format on
