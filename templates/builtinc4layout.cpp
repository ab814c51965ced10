/*
 * Builds the fixed C4 envelope template in code from a table with one row per element, kept in
 * drawing order. Each row becomes a TemplateElement on a 324 x 229 mm landscape page, and the
 * page's band reads the recipients dataset. A text row becomes either static text or a field
 * reference. A rectangle row becomes a filled bar or an outlined frame, depending on its name. The
 * picture row becomes an opaque box with no picture set.
 */
#include "templates/builtinc4layout.h"

#include <QString>

namespace {

// One element as a table row. `text`, `dataset`, `family`, `points` and the bold, italic and
// centred flags are read only for Text rows, so the other kinds carry nullptr and zeros there.
struct Row
{
    const char* name;
    TemplateElement::Kind kind;
    const char* text; // static text, or the field of `dataset` for a data text
    const char* dataset;
    QRectF rect;
    const char* family;
    double points;
    bool bold, italic, centred;
};

// The outline of the index frames: 3 pixels of the 96 per inch screen they were drawn on.
constexpr double kFramePen = 3 * 25.4 / 96;

} // namespace

QString builtInC4FileName()
{
    return QStringLiteral("С4_324х229mm.fr3");
}

ReportTemplate builtInC4Layout()
{
    using K = TemplateElement::Kind;
    // H is also the band's dataset, so the rows that name H print once per recipient row, while
    // the rows that name M read the single sender row.
    const char* H = "RDS_REPORT_HEADER";
    const char* M = "RDS_REPORT_MYDATA";
    // One row per element in drawing order, kept as a table.
    // clang-format off
    const Row rows[] = {
        {"LabelFrom",        K::Text,      "От кого",  nullptr, {4.0, 3.7, 29.0, 8.0},      "Arial", 18, true, true, false},
        {"SenderName",       K::Text,      "Name",      M,      {35.0, 3.0, 120.0, 12.0},   "Arial", 20, true, true, false},
        {"SenderNameLine",   K::Rectangle, nullptr,     nullptr, {35.0, 11.4, 120.0, 0.3},  nullptr, 0, false, false, false},
        {"LabelWhere",       K::Text,      "Откуда",    nullptr, {4.0, 17.5, 29.0, 8.0},    "Arial", 18, true, true, false},
        {"SenderAddress",    K::Text,      "Adres",     M,      {35.0, 16.1, 120.0, 32.0},  "Arial", 24, true, true, false},
        {"SenderLine1",      K::Rectangle, nullptr,     nullptr, {35.0, 24.5, 120.0, 0.3},  nullptr, 0, false, false, false},
        {"SenderLine2",      K::Rectangle, nullptr,     nullptr, {35.0, 34.5, 120.0, 0.3},  nullptr, 0, false, false, false},
        {"SenderLine3",      K::Rectangle, nullptr,     nullptr, {35.0, 44.5, 120.0, 0.3},  nullptr, 0, false, false, false},
        {"SenderIndexFrame", K::Rectangle, nullptr,     nullptr, {100.1, 46.5, 55.0, 15.0}, nullptr, 0, false, false, false},
        {"SenderIndex",      K::Text,      "IndexPost", M,      {101.6, 47.4, 52.0, 13.0},  "Arial", 32, true, false, true},
        {"SenderName2",      K::Text,      "Name",      M,      {162.0, 3.0, 91.0, 45.0},   "Arial", 20, true, true, false},
        {"StampTop",         K::Rectangle, nullptr,     nullptr, {264.0, 5.3, 32.0, 0.7},   nullptr, 0, false, false, false},
        {"StampRight",       K::Rectangle, nullptr,     nullptr, {295.0, 5.7, 1.0, 29.7},   nullptr, 0, false, false, false},
        {"Picture",          K::Picture,   nullptr,     nullptr, {5.0, 50.1, 139.0, 131.0}, nullptr, 0, false, false, false},
        {"LabelTo",          K::Text,      "Кому",      nullptr, {156.4, 107.0, 19.0, 8.0}, "Arial", 18, true, true, false},
        {"RecipientName",    K::Text,      "Name",      H,      {178.2, 106.3, 120.0, 32.0}, "Arial", 24, true, true, false},
        {"RecipientLine1",   K::Rectangle, nullptr,     nullptr, {178.2, 114.7, 120.0, 0.3}, nullptr, 0, false, false, false},
        {"RecipientLine2",   K::Rectangle, nullptr,     nullptr, {178.2, 124.7, 120.0, 0.3}, nullptr, 0, false, false, false},
        {"RecipientLine3",   K::Rectangle, nullptr,     nullptr, {178.2, 134.7, 120.0, 0.3}, nullptr, 0, false, false, false},
        {"LabelWhither",     K::Text,      "Куда",      nullptr, {156.4, 148.0, 19.0, 8.0}, "Arial", 18, true, true, false},
        {"RecipientAddress", K::Text,      "Adres",     H,      {178.2, 146.6, 120.0, 32.0}, "Arial", 24, true, true, false},
        {"RecipientLine4",   K::Rectangle, nullptr,     nullptr, {178.2, 155.0, 120.0, 0.3}, nullptr, 0, false, false, false},
        {"RecipientLine5",   K::Rectangle, nullptr,     nullptr, {178.2, 165.0, 120.0, 0.3}, nullptr, 0, false, false, false},
        {"RecipientLine6",   K::Rectangle, nullptr,     nullptr, {178.2, 175.0, 120.0, 0.3}, nullptr, 0, false, false, false},
        {"RecipientIndexFrame", K::Rectangle, nullptr,  nullptr, {178.2, 177.0, 55.0, 15.0}, nullptr, 0, false, false, false},
        {"RecipientIndex",   K::Text,      "IndexPost", H,      {179.7, 177.9, 52.0, 13.0}, "Arial", 32, true, false, true},
        {"StencilMarkUpper", K::Rectangle, nullptr,     nullptr, {9.0, 181.7, 9.5, 2.2},    nullptr, 0, false, false, false},
        {"StencilMarkLower", K::Rectangle, nullptr,     nullptr, {9.0, 184.9, 9.5, 1.1},    nullptr, 0, false, false, false},
        {"StencilIndex",     K::Text,      "IndexPost", H,      {21.2, 181.2, 106.0, 26.0}, "ZIPcode", 72, false, false, false},
    };
    // clang-format on

    ReportTemplate report;
    report.page.paper = QStringLiteral("C4");
    report.page.landscape = true;
    // The size is given as the sheet lies in landscape. With 10 mm margins the printable area is
    // 304 x 209 mm, which leaves room for the 204 mm band set below.
    report.page.size = QSizeF(324, 229);
    report.page.margins = QMarginsF(10, 10, 10, 10);
    report.dataset = QString::fromLatin1(H);
    report.bandHeight = 204.0;
    for (const Row& row : rows) {
        TemplateElement e;
        e.kind = row.kind;
        e.name = QString::fromLatin1(row.name);
        e.rect = row.rect;
        if (row.kind == K::Text) {
            // A row with a dataset becomes a field reference; for example, SenderName gives
            // [RDS_REPORT_MYDATA."Name"]. A row without a dataset keeps its text as static text
            // decoded from UTF-8, which the non-Latin labels need.
            e.text = row.dataset ? QStringLiteral("[%1.\"%2\"]")
                                       .arg(QLatin1String(row.dataset), QLatin1String(row.text))
                                 : QString::fromUtf8(row.text);
            // fromLatin1 is enough for the font families, element names and dataset names, because
            // every one of them in the table is plain ASCII.
            e.font.family = QString::fromLatin1(row.family);
            e.font.points = row.points;
            e.font.bold = row.bold;
            e.font.italic = row.italic;
            // Only the two *Index texts are centred; every other text, StencilIndex included, is
            // left-aligned.
            e.alignment = row.centred ? Qt::AlignHCenter : Qt::AlignLeft;
        } else if (row.kind == K::Rectangle) {
            // The choice rests on the name alone. The two *IndexFrame rows get no fill and a pen
            // of kFramePen, which is about 0.79 mm. Every other rectangle gets a solid black fill
            // and no outline, so the 0.3 mm high rows draw as lines.
            const bool frame = e.name.endsWith(QLatin1String("Frame"));
            e.fill = frame ? QColor() : QColor(Qt::black);
            e.penWidth = frame ? kFramePen : 0;
        } else if (row.kind == K::Picture) {
            // The picture box paints the element's default white background over what lies beneath
            // it; no picture and no file are set here.
            e.opaque = true;
        }
        report.elements.append(e);
    }
    return report;
}
