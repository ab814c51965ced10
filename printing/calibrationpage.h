#pragma once

#include "report/reportdocument.h"
#include "report/reportpagesetup.h"

#include <QString>

// A sheet to measure a printer by: a cross kCross mm from the sheet's left and top edges,
// and from it a scale to the right and one downward, marked every millimetre and numbered
// every ten. Measured on the printed sheet, the cross gives the printer's shift and the
// scales its stretch.
class CalibrationPage
{
public:
    static constexpr double kCross = 20; // mm from the left and from the top edge

    // The length of the scales on this sheet: whole centimetres up to kCross from the far
    // edge.
    static double scaleX(const ReportPageSetup& sheet);
    static double scaleY(const ReportPageSetup& sheet);

    static ReportDocument document(const ReportPageSetup& sheet, const QString& printerName);
};
