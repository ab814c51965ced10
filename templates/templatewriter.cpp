/*
 * Serialises a ReportTemplate into the template JSON: a root object with a format tag, the
 * version, the page (paper, orientation, size and margins), the band (dataset and height) and the
 * elements array. elementObject writes only the keys that matter for an element's kind, so a Line
 * carries penWidth, penColor and rising but no font or text. Colours become hex names, and
 * pictures are embedded as base64 PNG next to their optional file name.
 */
#include "templates/templatewriter.h"

#include "templates/reporttemplate.h"
#include "templates/templatenames.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

// Written as the shortest text that reads back to the same value, so a round trip is exact.
double mm(double value)
{
    return value;
}

QString colorName(const QColor& color)
{
    // An invalid colour is written as the word none rather than as a hex name.
    if (!color.isValid())
        return QStringLiteral("none");
    // For example, opaque red gives #ff0000, and red with alpha 128 gives #80ff0000, since HexArgb
    // puts alpha first.
    return color.alpha() == 255 ? color.name(QColor::HexRgb) : color.name(QColor::HexArgb);
}

QJsonObject fontObject(const ReportFont& font)
{
    // All five keys are always written, so a reader finds a complete font object whatever the
    // values.
    return QJsonObject{{QStringLiteral("family"), font.family},
                       {QStringLiteral("size"), font.points},
                       {QStringLiteral("bold"), font.bold},
                       {QStringLiteral("italic"), font.italic},
                       {QStringLiteral("underline"), font.underline}};
}

QString pngBase64(const QImage& picture)
{
    // The PNG is encoded into an in-memory buffer and then base64-encoded. Base64 is pure ASCII,
    // so the Latin-1 conversion loses nothing.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return QString::fromLatin1(bytes.toBase64());
}

} // namespace

QJsonObject TemplateWriter::elementObject(const TemplateElement& e)
{
    using Kind = TemplateElement::Kind;
    QJsonObject o;
    o.insert(QStringLiteral("type"), TemplateNames::kind(e.kind));
    o.insert(QStringLiteral("name"), e.name);
    o.insert(QStringLiteral("x"), mm(e.rect.x()));
    o.insert(QStringLiteral("y"), mm(e.rect.y()));
    o.insert(QStringLiteral("width"), mm(e.rect.width()));
    o.insert(QStringLiteral("height"), mm(e.rect.height()));
    // Only Text and Barcode carry text. A Date element gets a font and a colour but no text key.
    if (e.kind == Kind::Text || e.kind == Kind::Barcode)
        o.insert(QStringLiteral("text"), e.text);
    if (e.kind == Kind::Text || e.kind == Kind::Date || e.kind == Kind::Barcode) {
        o.insert(QStringLiteral("font"), fontObject(e.font));
        o.insert(QStringLiteral("color"), colorName(e.color));
    }
    // Alignment, wrap and sizing are written only for the kinds isTextual accepts.
    if (e.isTextual()) {
        o.insert(QStringLiteral("align"), TemplateNames::alignment(e.alignment));
        o.insert(QStringLiteral("wrap"), e.wrap);
        o.insert(QStringLiteral("sizing"), TemplateNames::sizing(e.sizing));
    }
    // Pictures and bar codes share the opaque and background pair with textual kinds, because the
    // builder places a background box under them too.
    if (e.isTextual() || e.kind == Kind::Picture || e.kind == Kind::Barcode) {
        o.insert(QStringLiteral("opaque"), e.opaque);
        o.insert(QStringLiteral("background"), colorName(e.background));
    }
    if (e.kind == Kind::Rectangle)
        o.insert(QStringLiteral("fill"), colorName(e.fill));
    if (e.kind == Kind::Rectangle || e.kind == Kind::Line) {
        o.insert(QStringLiteral("penWidth"), mm(e.penWidth));
        o.insert(QStringLiteral("penColor"), colorName(e.penColor));
    }
    if (e.kind == Kind::Line)
        o.insert(QStringLiteral("rising"), e.lineRising);
    // Both png and file may be written. TemplateReportBuilder draws the embedded image and reads
    // the file only when that image is null.
    if (e.kind == Kind::Picture) {
        if (!e.picture.isNull())
            o.insert(QStringLiteral("png"), pngBase64(e.picture));
        if (!e.pictureFile.isEmpty())
            o.insert(QStringLiteral("file"), e.pictureFile);
        o.insert(QStringLiteral("stretch"), e.stretch);
    }
    if (e.kind == Kind::Barcode) {
        o.insert(QStringLiteral("symbology"), TemplateNames::symbology(e.symbology));
        // showText is the file's key for barcodeText.
        o.insert(QStringLiteral("showText"), e.barcodeText);
    }
    return o;
}

QByteArray TemplateWriter::write(const ReportTemplate& report)
{
    const TemplatePage& page = report.page;
    QJsonObject margins{{QStringLiteral("left"), mm(page.margins.left())},
                        {QStringLiteral("top"), mm(page.margins.top())},
                        {QStringLiteral("right"), mm(page.margins.right())},
                        {QStringLiteral("bottom"), mm(page.margins.bottom())}};
    QJsonObject pageObject{{QStringLiteral("paper"), page.paper},
                           {QStringLiteral("orientation"), page.landscape
                                                               ? QStringLiteral("landscape")
                                                               : QStringLiteral("portrait")},
                           {QStringLiteral("width"), mm(page.size.width())},
                           {QStringLiteral("height"), mm(page.size.height())},
                           {QStringLiteral("margins"), margins}};
    QJsonObject band{{QStringLiteral("dataset"), report.dataset},
                     {QStringLiteral("height"), mm(report.bandHeight)}};
    QJsonArray elements;
    for (const TemplateElement& element : report.elements)
        elements.append(elementObject(element));
    // Readers check the format tag and the version before anything else; the version comes from
    // ReportTemplate::kFormatVersion.
    QJsonObject root{{QStringLiteral("format"), QStringLiteral("marvento-template")},
                     {QStringLiteral("version"), ReportTemplate::kFormatVersion},
                     {QStringLiteral("page"), pageObject},
                     {QStringLiteral("band"), band},
                     {QStringLiteral("elements"), elements}};
    // QJsonDocument::toJson produces UTF-8, and the Indented form keeps the file readable by hand.
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}
