/*
 * Converts a designer ReportTemplate into an engine Report. Page setup comes from the template's
 * page, the detail source from its dataset, and a single detail band holds one ReportElement per
 * template element, in the template's order. Two small helpers map the template's sizing and
 * symbology enums onto the engine's. An opaque picture or bar code gets a separate filled
 * rectangle appended just before it, so that box is drawn first and lies beneath it.
 */
#include "templates/templatereportbuilder.h"

#include "report/picturefile.h"
#include "report/report.h"
#include "templates/reporttemplate.h"
#include "templates/templatenames.h"

#include <QDir>

namespace {

// Fixed, and any value the switch does not list, falls through to the engine's Fixed after the
// switch.
ReportElement::Sizing sizing(TemplateElement::Sizing sizing)
{
    switch (sizing) {
    case TemplateElement::Sizing::AutoWidth:
        return ReportElement::Sizing::AutoWidth;
    case TemplateElement::Sizing::AutoHeight:
        return ReportElement::Sizing::AutoHeight;
    case TemplateElement::Sizing::Fixed:
        break;
    }
    return ReportElement::Sizing::Fixed;
}

// Code128 is the fallback, in the same way that Fixed is for sizing.
ReportElement::Symbology symbology(TemplateElement::Symbology symbology)
{
    switch (symbology) {
    case TemplateElement::Symbology::Ean13:
        return ReportElement::Symbology::Ean13;
    case TemplateElement::Symbology::QrCode:
        return ReportElement::Symbology::QrCode;
    case TemplateElement::Symbology::Code128:
        break;
    }
    return ReportElement::Symbology::Code128;
}

// The box behind an opaque picture or bar code.
ReportElement backgroundOf(const TemplateElement& e)
{
    // The box copies the element's name and rect, so it covers exactly the element's area. It is
    // filled with the element's background colour and has a pen width of 0.
    ReportElement background;
    background.name = e.name;
    background.kind = ReportElement::Kind::Rectangle;
    background.rect = e.rect;
    background.fill = e.background;
    background.penWidth = 0;
    return background;
}

bool loadPicture(const TemplateElement& e, const QString& folder, QImage* picture, QString* error)
{
    // A relative pictureFile resolves against the template folder, while QDir::absoluteFilePath
    // returns an absolute one unchanged.
    const QString fileName = QDir(folder).absoluteFilePath(e.pictureFile);
    QString reason;
    *picture = PictureFile::read(fileName, &reason);
    // A null image is the only failure signal, and reason carries PictureFile's explanation into
    // the message.
    if (!picture->isNull())
        return true;
    // error may be null, and the caller still gets false.
    if (error)
        *error = QStringLiteral("Рисунок «%1» элемента «%2» не загружен: %3.")
                     .arg(QDir::toNativeSeparators(fileName), e.name, reason);
    return false;
}

} // namespace

bool TemplateReportBuilder::build(const ReportTemplate& source, const QString& templateFolder,
                                  Report* report, QString* error)
{
    *report = Report(QStringLiteral("template"));
    ReportPageSetup& page = report->page();
    page.size = source.page.size;
    page.paper = TemplateNames::paperId(source.page.paper);
    page.orientation = source.page.landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
    page.margins = source.page.margins;
    report->setDetailSource(source.dataset);
    ReportBand& band = report->addBand(ReportBand::Type::Detail, source.bandHeight);

    using Kind = TemplateElement::Kind;
    // The common attributes are copied for every kind. The switch then sets the engine kind and
    // only the fields that kind uses.
    for (const TemplateElement& e : source.elements) {
        ReportElement element;
        element.name = e.name;
        element.rect = e.rect;
        element.font = e.font;
        element.color = e.color;
        element.alignment = e.alignment;
        element.opaque = e.opaque;
        element.background = e.background;
        element.sizing = sizing(e.sizing);
        element.wrap = e.wrap;
        element.text = e.text;
        switch (e.kind) {
        case Kind::Text:
            element.kind = ReportElement::Kind::FieldText;
            break;
        case Kind::Date:
            element.kind = ReportElement::Kind::SystemData;
            element.systemField = ReportElement::SystemField::Date;
            break;
        case Kind::Rectangle:
            element.kind = ReportElement::Kind::Rectangle;
            element.fill = e.fill;
            element.penWidth = e.penWidth;
            element.penColor = e.penColor;
            break;
        case Kind::Line:
            element.kind = ReportElement::Kind::Line;
            element.penWidth = e.penWidth;
            element.penColor = e.penColor;
            element.lineRising = e.lineRising;
            break;
        case Kind::Picture:
            element.kind = ReportElement::Kind::Picture;
            element.picture = e.picture;
            // An embedded image takes precedence. The file is read only when no picture is
            // embedded and a file name is given, and a read failure stops the whole build with
            // false.
            if (element.picture.isNull() && !e.pictureFile.isEmpty() &&
                !loadPicture(e, templateFolder, &element.picture, error))
                return false;
            element.scalePicture = e.stretch;
            // An empty picture draws nothing, opaque or not: it must not blank out what lies
            // under its box (the C4 layout's empty picture overlaps the sender's index).
            if (e.opaque && !element.picture.isNull())
                band.elements.append(backgroundOf(e));
            break;
        case Kind::Barcode:
            element.kind = ReportElement::Kind::Barcode;
            element.symbology = symbology(e.symbology);
            element.barcodeText = e.barcodeText;
            // Unlike a picture, a bar code gets its background box whenever it is opaque, because
            // it always draws something.
            if (e.opaque)
                band.elements.append(backgroundOf(e));
            break;
        }
        // For example, a picture with no embedded image and an empty file name arrives here null.
        // It is dropped, so nothing of it enters the band.
        if (element.kind == ReportElement::Kind::Picture && element.picture.isNull())
            continue; // an empty picture draws nothing (its opaque box is already placed)
        band.elements.append(std::move(element));
    }
    return true;
}
