#pragma once

#include "report/reportband.h"
#include "tracking/shpisettings.h"

#include <QRectF>

#include <functional>

class Report;

// Puts a postal identifier on a report: an element that takes the recipient's key
// (Klient."Kod") of the row being laid out and prints that recipient's identifier, either as
// a bar code with its digits under it or as digits alone. A row without an identifier gets
// nothing, so the report prints as before for it.
class ShpiMarks
{
public:
    enum class Style
    {
        Barcode, // bars with the digits under them
        Digits   // the 14 digits on one line
    };
    struct Place
    {
        Report* report = nullptr;
        ReportBand::Type band = ReportBand::Type::Detail;
        QRectF rect; // mm, relative to the band
        Style style = Style::Digits;
        double points = 8;
    };
    // The identifier of a recipient key; empty when it has none.
    using Lookup = std::function<QString(int kodKlient)>;

    static QString elementName() { return QStringLiteral("SHPI"); }

    static void install(const Place& place, const Lookup& lookup,
                        ShpiSettings::Symbology symbology = ShpiSettings::Symbology::Code128);
    static void remove(Report& report);
};
