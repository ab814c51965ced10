#pragma once

#include "report/pdffile.h"
#include "report/pdffonts.h"
#include "report/shapedlines.h"

#include <QColor>
#include <QGlyphRun>
#include <QHash>
#include <QPaintDevice>
#include <QRectF>

#include <string>

class QIODevice;
struct DocumentPage;
struct DrawOp;
struct LineGlyphs;
struct ReportPageSetup;

// Writes laid-out pages straight into a PDF file, page by page. It draws what ReportPainter
// draws through Qt's PDF writer, in the same places, but writes each line's glyphs as one
// string with the font's own widths and embeds each font once: Qt's writer positioned every
// glyph on its own and wrote several times more than the page needs, which bounded how fast
// long registers could be written. Printers still go through ReportPainter::paint.
class PdfReportFile
{
public:
    PdfReportFile(QIODevice* device, const ReportPageSetup& setup);

    void addPage(const DocumentPage& page);
    // Writes fonts, pictures and the file's tables. False, with a message in Russian, when
    // something could not be written.
    bool finish(QString* error);

private:
    // What fonts are resolved against: the resolution pages are drawn in.
    class Resolution : public QPaintDevice
    {
    public:
        QPaintEngine* paintEngine() const override { return nullptr; }

    protected:
        int metric(PaintDeviceMetric metric) const override;
    };
    // The graphics state the content has set, to write only what changes.
    struct State
    {
        QRgb fill = qRgb(0, 0, 0);
        QRgb stroke = qRgb(0, 0, 0);
        double lineWidth = -1; // device pixels; -1: the reader's default
        int cap = 0;           // butt, the reader's default
        int fillAlpha = 255;
        int strokeAlpha = 255;
    };

    void paintText(const DrawOp& op);
    void paintLines(const DrawOp& op, const QRectF& first, Qt::Alignment horizontal, int count);
    void paintGlyphs(const LineGlyphs& glyphs, const QPointF& origin);
    void paintRun(const QGlyphRun& run, const QRawFont& raw, const PdfFonts::Face& face,
                  const QPointF& origin);
    void paintOutlines(const QGlyphRun& run, const QPointF& origin);
    void paintRectangle(const DrawOp& op);
    void paintLine(const DrawOp& op);
    void paintBarcode(const DrawOp& op);
    void paintPicture(const DrawOp& op);

    void fillBox(const QRectF& box, const QColor& color);
    void setAlpha(int alpha, bool stroking);
    void setFill(const QColor& color);
    void setStroke(const QColor& color, double width, int cap);
    void appendRect(const QRectF& box);
    void appendPoint(const QPointF& point);
    void clipTo(const QRectF& box); // opens a saved state; closeClip() ends it
    void closeClip();
    bool inkInside(const LineGlyphs& glyphs, const QPointF& origin, const QRectF& box) const;
    int picture(const QImage& image);
    QRectF toDevice(const QRectF& mm) const;

    PdfFile m_file;
    PdfFonts m_fonts;
    ShapedLines m_shaped;
    Resolution m_resolution;
    double m_dotsPerMm;
    QRectF m_mediaBox; // points
    int m_pagesObject;
    int m_resourcesObject;
    QList<int> m_pages;
    std::string m_content; // the page's operators
    State m_state;
    State m_saved;
    QHash<qint64, QPair<int, int>> m_pictures; // by the image's key: number and object
    QHash<int, int> m_alphas; // graphics states by opacity, 0x100 added for strokes
    int m_currentFont = -1;
    double m_currentSize = 0;
};
