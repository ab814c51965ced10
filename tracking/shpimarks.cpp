/*
 * Adds to and takes off a report one element named by elementName that shows a recipient's
 * identifier. The element reads the row's Klient.Kod, and its text hook turns that key into the
 * identifier through the caller's lookup. remove finds the element by the same name, so only one
 * such element per report is addressed.
 */
#include "tracking/shpimarks.h"

#include "report/fieldreference.h"
#include "report/report.h"

void ShpiMarks::install(const Place& place, const Lookup& lookup, ShpiSettings::Symbology symbology)
{
    ReportElement element;
    element.name = elementName();
    element.rect = place.rect;
    element.text = FieldReference::format(QStringLiteral("Klient"), QStringLiteral("Kod"));
    element.font.family = QStringLiteral("Arial");
    element.font.points = place.points;
    element.color = Qt::black;
    // The lookup is copied into the hook. Kod text that does not parse as an integer yields an
    // empty string, as does a key with no identifier, so such rows print nothing.
    element.textHook = [lookup](const QString& kod) {
        bool ok = false;
        const int key = kod.toInt(&ok);
        return ok ? lookup(key) : QString();
    };
    if (place.style == Style::Barcode) {
        element.kind = ReportElement::Kind::Barcode;
        element.symbology = symbology == ShpiSettings::Symbology::QrCode
                                ? ReportElement::Symbology::QrCode
                                : ReportElement::Symbology::Code128;
        // Prints the identifier's digits under the bars.
        element.barcodeText = true;
    } else {
        element.kind = ReportElement::Kind::FieldText;
        // Fixed size without wrapping keeps the 14 digits on one line inside the given rect.
        element.sizing = ReportElement::Sizing::Fixed;
        element.wrap = false;
    }
    place.report->addElement(place.band, element);
}

void ShpiMarks::remove(Report& report)
{
    report.removeElement(elementName());
}
