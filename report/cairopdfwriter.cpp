#include "report/cairopdfwriter.h"

#include "report/reportdocument.h"
#include "report/reportpagesetup.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QIODevice>

#include <cairo-pdf.h>

#include <algorithm>
#include <cmath>

namespace {

// The resolution QPdfWriter is given for reports: positions are computed in its pixels, as
// on the painter, so that every rounding of Qt's layout falls the same way.
constexpr int kDpi = 1200;
// Pictures kept for reuse across pages; past that, a run of pictures that change with every
// page is let go.
constexpr qsizetype kKeptImages = 64;

cairo_status_t writeTo(void* closure, const unsigned char* data, unsigned int length)
{
    auto* out = static_cast<QIODevice*>(closure);
    return out->write(reinterpret_cast<const char*>(data), length) == qint64(length)
               ? CAIRO_STATUS_SUCCESS
               : CAIRO_STATUS_WRITE_ERROR;
}

// The line as drawText lays it out: without the flag to expand them, it turns tabs and
// carriage returns into spaces, and breaks a line feed into a line of its own, which a line
// of a report never holds.
QString asDrawn(const QString& text)
{
    QString shown = text;
    for (QChar& c : shown) {
        if (c == u'\t' || c == u'\r' || c == u'\n')
            c = u' ';
    }
    return shown;
}

bool needsSpaces(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c == u'\t' || c == u'\r' || c == u'\n'; });
}

} // namespace

CairoPdfWriter::CairoPdfWriter(QIODevice& out, const ReportPageSetup& page)
    : m_out(out), m_device(1, 1, QImage::Format_RGB32), m_dotsPerMm(kDpi / 25.4)
{
    const int dotsPerMeter = qRound(kDpi / 0.0254);
    m_device.setDotsPerMeterX(dotsPerMeter);
    m_device.setDotsPerMeterY(dotsPerMeter);
    // QPdfWriter gives the page its size in whole points; the same box here.
    m_pagePoints = page.pageLayout().fullRectPoints().size();
}

void CairoPdfWriter::start()
{
    // Nothing is written before the first page: a writer that is not used leaves no trace.
    m_surface = cairo_pdf_surface_create_for_stream(writeTo, &m_out, m_pagePoints.width(),
                                                    m_pagePoints.height());
    cairo_pdf_surface_set_metadata(m_surface, CAIRO_PDF_METADATA_CREATOR, "Marvento");
    m_cairo = cairo_create(m_surface);
    cairo_scale(m_cairo, 72.0 / kDpi, 72.0 / kDpi);
    // Glyphs go exactly where Qt's layout put them; outlines are never hinted in a PDF.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_set_font_options(m_cairo, options);
    cairo_font_options_destroy(options);
}

CairoPdfWriter::~CairoPdfWriter()
{
    if (m_surface) {
        cairo_destroy(m_cairo);
        cairo_surface_finish(m_surface);
        cairo_surface_destroy(m_surface);
    }
    forgetImages();
}

QRectF CairoPdfWriter::toDevice(const QRectF& mm) const
{
    return QRectF(mm.x() * m_dotsPerMm, mm.y() * m_dotsPerMm, mm.width() * m_dotsPerMm,
                  mm.height() * m_dotsPerMm);
}

QFont CairoPdfWriter::deviceFont(const QFont& font) const
{
    return QFont(font, &m_device);
}

bool CairoPdfWriter::lineDrawable(const QFont& font, const QString& text)
{
    const Qt::LayoutDirection direction = QGuiApplication::layoutDirection();
    const QString shown = needsSpaces(text) ? asDrawn(text) : text;
    if (!ShapedLines::keepable(font, direction, shown))
        return false;
    for (const QGlyphRun& run : m_shaped.glyphs(font, direction, shown).runs) {
        if (!m_faces.face(run.rawFont(), font.bold(), font.italic()))
            return false;
    }
    return true;
}

bool CairoPdfWriter::canDraw(const DocumentPage& page)
{
    for (const DrawOp& op : page.ops) {
        if (op.kind != DrawOp::Kind::Text && op.kind != DrawOp::Kind::Barcode)
            continue;
        if (op.kind == DrawOp::Kind::Text && (op.alignment & Qt::AlignJustify))
            return false;
        const QFont font = deviceFont(op.font);
        for (const QString& line : op.lines) {
            if (!line.isEmpty() && !lineDrawable(font, line))
                return false;
            if (op.kind == DrawOp::Kind::Barcode)
                break;
        }
    }
    return true;
}

void CairoPdfWriter::setColor(const QColor& color)
{
    // An invalid colour paints black, as it does on a QPainter.
    const QColor rgb = color.isValid() ? color.toRgb() : QColor(Qt::black);
    cairo_set_source_rgba(m_cairo, rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF());
}

void CairoPdfWriter::fill(const QRectF& rect, const QColor& color)
{
    setColor(color);
    cairo_rectangle(m_cairo, rect.x(), rect.y(), rect.width(), rect.height());
    cairo_fill(m_cairo);
}

void CairoPdfWriter::drawLine(const QRectF& line, Qt::Alignment horizontal, const QFont& font,
                              const QString& text)
{
    if (text.isEmpty())
        return;
    const ShapedLines::Shaped& shaped = m_shaped.glyphs(font, QGuiApplication::layoutDirection(),
                                                        needsSpaces(text) ? asDrawn(text) : text);
    double x = line.x();
    if (horizontal & Qt::AlignRight)
        x += line.width() - shaped.advance;
    else if (horizontal & Qt::AlignHCenter)
        x += (line.width() - shaped.advance) / 2;
    // The viewer's pen runs behind cairo's by what cairo cut off each advance: every glyph
    // is asked for that much further on, so that it lands where Qt placed it. A line starts
    // afresh from an exact position.
    double shortfall = 0;
    for (const QGlyphRun& run : shaped.runs) {
        const QRawFont raw = run.rawFont();
        cairo_font_face_t* face = m_faces.face(raw, font.bold(), font.italic());
        if (face) {
            cairo_set_font_face(m_cairo, face);
        } else {
            // Rare past the first page: a face Qt synthesises, or one without a file.
            cairo_select_font_face(m_cairo, raw.familyName().toUtf8().constData(),
                                   font.italic() ? CAIRO_FONT_SLANT_ITALIC
                                                 : CAIRO_FONT_SLANT_NORMAL,
                                   font.bold() ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        }
        cairo_set_font_size(m_cairo, raw.pixelSize());
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        m_glyphs.resize(size_t(indexes.size()));
        const double pixels = raw.pixelSize();
        for (qsizetype i = 0; i < indexes.size(); ++i) {
            m_glyphs[size_t(i)] = {indexes[i], x + positions[i].x() + shortfall,
                                   line.y() + positions[i].y()};
            if (face)
                shortfall += m_faces.advanceShortfall(face, indexes[i]) * pixels;
        }
        cairo_show_glyphs(m_cairo, m_glyphs.data(), int(m_glyphs.size()));
    }
    if (!font.underline() || shaped.runs.isEmpty())
        return;
    // The underline as QPainter draws it in a PDF: half a pixel below the whole pixel under
    // the font's underline position, never below the descent.
    const QFontMetricsF metrics(font);
    const double thickness = metrics.lineWidth();
    const double offset = metrics.underlinePos();
    double below = std::ceil(offset) + 0.5;
    if (offset <= metrics.descent())
        below = std::min(below, metrics.descent() - 0.5);
    const double baseline = line.y() + shaped.runs.first().positions().value(0).y();
    cairo_set_line_width(m_cairo, thickness);
    cairo_set_line_cap(m_cairo, CAIRO_LINE_CAP_BUTT);
    cairo_move_to(m_cairo, std::floor(x), baseline + below);
    cairo_line_to(m_cairo, std::floor(x + shaped.advance), baseline + below);
    cairo_stroke(m_cairo);
}

void CairoPdfWriter::drawText(const DrawOp& op)
{
    const QRectF box = toDevice(op.rect);
    if (op.background.isValid())
        fill(box, op.background);
    cairo_save(m_cairo);
    cairo_rectangle(m_cairo, box.x(), box.y(), box.width(), box.height());
    cairo_clip(m_cairo);
    setColor(op.color);
    const QFont font = deviceFont(op.font);
    const double lineHeight = op.lineHeight * m_dotsPerMm;
    const Qt::Alignment horizontal = op.alignment & Qt::AlignHorizontal_Mask;
    for (int i = 0; i < op.lines.size(); ++i) {
        drawLine(QRectF(box.left(), box.top() + i * lineHeight, box.width(), lineHeight),
                 horizontal, font, op.lines[i]);
    }
    cairo_restore(m_cairo);
}

void CairoPdfWriter::drawRectangle(const DrawOp& op)
{
    const QRectF box = toDevice(op.rect);
    if (op.fill.isValid())
        fill(box, op.fill);
    if (op.penWidth <= 0)
        return;
    const double pen = op.penWidth * m_dotsPerMm;
    // The outline lies inside the box; a box thinner than two pens is all outline.
    if (box.width() <= 2 * pen || box.height() <= 2 * pen) {
        fill(box, op.penColor);
        return;
    }
    const QRectF outline = box.adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2);
    setColor(op.penColor);
    cairo_set_line_width(m_cairo, pen);
    cairo_set_line_join(m_cairo, CAIRO_LINE_JOIN_MITER);
    cairo_rectangle(m_cairo, outline.x(), outline.y(), outline.width(), outline.height());
    cairo_stroke(m_cairo);
}

void CairoPdfWriter::drawStroke(const DrawOp& op)
{
    if (op.penWidth <= 0)
        return;
    const QRectF box = toDevice(op.rect);
    setColor(op.penColor);
    cairo_set_line_width(m_cairo, op.penWidth * m_dotsPerMm);
    cairo_set_line_cap(m_cairo, CAIRO_LINE_CAP_BUTT);
    const QPointF from = op.rising ? box.bottomLeft() : box.topLeft();
    const QPointF to = op.rising ? box.topRight() : box.bottomRight();
    cairo_move_to(m_cairo, from.x(), from.y());
    cairo_line_to(m_cairo, to.x(), to.y());
    cairo_stroke(m_cairo);
}

void CairoPdfWriter::drawBarcode(const DrawOp& op)
{
    setColor(op.color);
    for (const QRectF& bar : op.bars) {
        const QRectF rect = toDevice(bar);
        cairo_rectangle(m_cairo, rect.x(), rect.y(), rect.width(), rect.height());
    }
    cairo_fill(m_cairo);
    if (op.lines.isEmpty())
        return;
    const QRectF box = toDevice(op.rect);
    const double lineHeight = op.lineHeight * m_dotsPerMm;
    setColor(op.color);
    drawLine(QRectF(box.left(), box.bottom() - lineHeight, box.width(), lineHeight),
             Qt::AlignHCenter, deviceFont(op.font), op.lines.first());
}

cairo_surface_t* CairoPdfWriter::imageSurface(const QImage& image)
{
    // One surface per image: cairo writes an image it has met before only once.
    auto it = m_images.constFind(image.cacheKey());
    if (it != m_images.constEnd())
        return it->second;
    const bool alpha = image.hasAlphaChannel();
    const QImage pixels =
        image.convertToFormat(alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        const_cast<uchar*>(pixels.constBits()), alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24,
        pixels.width(), pixels.height(), int(pixels.bytesPerLine()));
    m_images.insert(image.cacheKey(), {pixels, surface});
    return surface;
}

void CairoPdfWriter::forgetImages()
{
    // cairo holds the surfaces its pages still use.
    for (const auto& image : std::as_const(m_images))
        cairo_surface_destroy(image.second);
    m_images.clear();
}

void CairoPdfWriter::drawPicture(const DrawOp& op)
{
    if (op.picture.isNull() || op.pictureRect.isEmpty())
        return;
    const QRectF clip = toDevice(op.rect);
    const QRectF target = toDevice(op.pictureRect);
    cairo_save(m_cairo);
    cairo_rectangle(m_cairo, clip.x(), clip.y(), clip.width(), clip.height());
    cairo_clip(m_cairo);
    cairo_translate(m_cairo, target.x(), target.y());
    cairo_scale(m_cairo, target.width() / op.picture.width(),
                target.height() / op.picture.height());
    cairo_set_source_surface(m_cairo, imageSurface(op.picture), 0, 0);
    // Pixels are not smoothed, as QPainter leaves them in a PDF.
    cairo_pattern_set_filter(cairo_get_source(m_cairo), CAIRO_FILTER_FAST);
    cairo_rectangle(m_cairo, 0, 0, op.picture.width(), op.picture.height());
    cairo_fill(m_cairo);
    cairo_restore(m_cairo);
}

void CairoPdfWriter::drawPage(const DocumentPage& page)
{
    if (!m_surface)
        start();
    else
        cairo_show_page(m_cairo);
    if (m_images.size() > kKeptImages)
        forgetImages();
    for (const DrawOp& op : page.ops) {
        switch (op.kind) {
        case DrawOp::Kind::Text:
            drawText(op);
            break;
        case DrawOp::Kind::Rectangle:
            drawRectangle(op);
            break;
        case DrawOp::Kind::Picture:
            drawPicture(op);
            break;
        case DrawOp::Kind::Line:
            drawStroke(op);
            break;
        case DrawOp::Kind::Barcode:
            drawBarcode(op);
            break;
        }
    }
}

bool CairoPdfWriter::finish(QString* error)
{
    if (!m_surface)
        start(); // a document without pages still has one, blank, as QPdfWriter gives it
    cairo_show_page(m_cairo);
    cairo_destroy(m_cairo);
    m_cairo = nullptr;
    cairo_surface_finish(m_surface);
    const cairo_status_t status = cairo_surface_status(m_surface);
    if (status == CAIRO_STATUS_SUCCESS)
        return true;
    if (error)
        *error = QStringLiteral("Не удалось записать PDF: %1.")
                     .arg(QString::fromUtf8(cairo_status_to_string(status)));
    return false;
}
