#pragma once

#include "report/pagecalibration.h"

#include <functional>

class QPainter;
class QPagedPaintDevice;
class QString;
struct DocumentPage;
struct ReportDocument;
struct ReportPageSetup;

// Renders a laid-out document. The painter works in device pixels so that fonts keep their
// point sizes on every device; millimetres are converted here.
class ReportPainter
{
public:
    // Paints one page onto a painter whose origin is the top-left corner of the sheet,
    // corrected by a printer's calibration.
    static void paintPage(QPainter& painter, const DocumentPage& page, double dotsPerMmX,
                          double dotsPerMmY, const PageCalibration& calibration = {});

    // Lays out pages and hands each one to the sink it is given, in order; pages are painted
    // as they come, so a long run is never held whole.
    using PageSink = std::function<void(DocumentPage&&)>;
    using PageProducer = std::function<void(const PageSink&)>;

    // Sets the device's page to the document's, then paints every page, corrected by the
    // printer's calibration. False, with a message in Russian, when the device cannot be
    // painted on.
    static bool paint(const ReportDocument& document, QPagedPaintDevice& device, QString* error,
                      const PageCalibration& calibration = {});
    static bool paint(const ReportPageSetup& page, const PageProducer& produce,
                      QPagedPaintDevice& device, QString* error,
                      const PageCalibration& calibration = {});

    // Writes the document to a PDF file; the file appears only once it is complete (a
    // failure, an exception from the producer included, leaves no file behind).
    static bool writePdf(const ReportDocument& document, const QString& fileName, QString* error);
    static bool writePdf(const ReportPageSetup& page, const PageProducer& produce,
                         const QString& fileName, QString* error);
};
