#pragma once

#include "report/cairofontfaces.h"
#include "report/shapedlines.h"

#include <QHash>
#include <QImage>

#include <cairo.h>

#include <vector>

class QIODevice;
class QRectF;
class QString;
struct DocumentPage;
struct DrawOp;
struct ReportPageSetup;

// Writes report pages to a PDF through cairo's PDF surface: the same pages QPdfWriter gives
// through ReportPainter, glyph for glyph (Qt shapes the lines, cairo only places the glyphs
// and embeds the font files), at a fraction of the cost per page.
class CairoPdfWriter
{
public:
    // Writes to out, which must stay open until finish().
    CairoPdfWriter(QIODevice& out, const ReportPageSetup& page);
    ~CairoPdfWriter();
    CairoPdfWriter(const CairoPdfWriter&) = delete;
    CairoPdfWriter& operator=(const CairoPdfWriter&) = delete;

    // Whether every operation of the page is drawn here as QPainter draws it on a PDF: each
    // text's font file is found and each line is laid out as a single line.
    bool canDraw(const DocumentPage& page);
    // Draws the page; the pages after the first must be drawable too, but a text this writer
    // cannot match glyph for glyph still prints, in its font as cairo draws it.
    void drawPage(const DocumentPage& page);
    // Completes the file; false, with a message in Russian, when it could not be written.
    bool finish(QString* error);

private:
    void drawText(const DrawOp& op);
    void drawLine(const QRectF& line, Qt::Alignment horizontal, const QFont& font,
                  const QString& text);
    void drawRectangle(const DrawOp& op);
    void drawStroke(const DrawOp& op);
    void drawBarcode(const DrawOp& op);
    void drawPicture(const DrawOp& op);
    void fill(const QRectF& rect, const QColor& color);
    void setColor(const QColor& color);
    QRectF toDevice(const QRectF& mm) const;
    QFont deviceFont(const QFont& font) const;
    bool lineDrawable(const QFont& font, const QString& text);
    cairo_surface_t* imageSurface(const QImage& image);
    void forgetImages();
    void start();

    QIODevice& m_out;
    QImage m_device; // stands for the PDF's resolution when fonts are resolved
    double m_dotsPerMm;
    cairo_surface_t* m_surface = nullptr;
    cairo_t* m_cairo = nullptr;
    QSize m_pagePoints;
    CairoFontFaces& m_faces = CairoFontFaces::instance();
    ShapedLines m_shaped;
    QHash<qint64, std::pair<QImage, cairo_surface_t*>> m_images;
    std::vector<cairo_glyph_t> m_glyphs;
};
