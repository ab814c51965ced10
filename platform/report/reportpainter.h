#pragma once

class QPainter;
class QPagedPaintDevice;
class QString;
struct DocumentPage;
struct ReportDocument;

// Renders a laid-out document. The painter works in device pixels so that fonts keep their
// point sizes on every device; millimetres are converted here.
class ReportPainter
{
public:
    // Paints one page onto a painter whose origin is the top-left corner of the sheet.
    static void paintPage(QPainter& painter, const DocumentPage& page, double dotsPerMmX,
                          double dotsPerMmY);

    // Sets the device's page to the document's, then paints every page. False, with a
    // message in Russian, when the device cannot be painted on.
    static bool paint(const ReportDocument& document, QPagedPaintDevice& device, QString* error);

    // Writes the document to a PDF file; the file appears only once it is complete.
    static bool writePdf(const ReportDocument& document, const QString& fileName, QString* error);
};
