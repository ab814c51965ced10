#include "envelopes/envelopeshpibox.h"

#include "envelopes/envelopelayout.h"
#include "envelopes/envelopeoutput.h"
#include "tracking/shpiprinting.h"

QRectF EnvelopeShpiBox::rect(EnvelopeType type)
{
    // Measured from the envelope's edges like the layout table; the band starts at the 5 mm
    // margins. Each box ends above the recipient's name and starts below the category line.
    QRectF box;
    switch (type) {
    case EnvelopeType::C6:
        box = QRectF(89.9, 39.8, 58.0, 11.0);
        break;
    case EnvelopeType::DL:
        box = QRectF(121.4, 31.5, 75.0, 13.5);
        break;
    case EnvelopeType::C5:
        box = QRectF(121.4, 80.0, 80.0, 17.0);
        break;
    case EnvelopeType::C4:
        box = QRectF(148.1, 112.0, 100.0, 24.0);
        break;
    }
    return box.translated(-5, -5);
}

void EnvelopeShpiBox::addPlaces(ShpiPrinting& shpi, EnvelopeOutput& output)
{
    for (const EnvelopeType type :
         {EnvelopeType::C6, EnvelopeType::DL, EnvelopeType::C5, EnvelopeType::C4}) {
        ShpiMarks::Place place;
        place.report = &output.layout(type).report();
        place.rect = rect(type);
        place.style = ShpiMarks::Style::Barcode;
        place.points = 9;
        shpi.addPlace(place);
    }
}
