/*
 * Turns report pages into a PDF file. Each draw op becomes content-stream operators in device
 * pixels at 1200 dots per inch, a scale set at the start of every page, and fill, stroke, alpha,
 * cap and width are cached so an operator is written only on change. Text is shaped by Qt for that
 * resolution and drawn through PdfFonts as embedded fonts or as filled outlines; pictures are
 * stored once per image. Pages are added one at a time with addPage, then finish, called once,
 * writes fonts, shared resources, the page tree, catalog and info.
 */
#include "report/pdfreportfile.h"

#include "report/reportdocument.h"
#include "report/reportpagesetup.h"

#include <QDateTime>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainterPath>

using PdfSyntax::appendHex4;
using PdfSyntax::appendInteger;
using PdfSyntax::appendNumber;

namespace {
// The resolution Qt's PDF writer was set to: fonts are shaped for it, as they always were.
constexpr int kDotsPerInch = 1200;
// Glyphs are moved from where the font's widths put them once they are this far off, in
// device pixels: a fiftieth of a pixel is half a micrometre.
constexpr double kPlacementSlack = 0.02;
// Line caps as PDF numbers them.
constexpr int kFlatCap = 0;
constexpr int kSquareCap = 2;

// Writes the three channels as numbers from 0 to 1, each followed by a space for the operator
// after them: 255 gives 1, 128 about 0.502.
void appendColor(std::string& out, QRgb rgb)
{
    for (const int channel : {qRed(rgb), qGreen(rgb), qBlue(rgb)}) {
        appendNumber(out, channel / 255.0);
        out += ' ';
    }
}
} // namespace

// Metrics of a device that supplies only a resolution: fonts made for it are sized for 1200 dots
// per inch at a pixel ratio of 1, so shaping yields the pixel positions the page uses; metrics not
// listed report 0.
int PdfReportFile::Resolution::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return kDotsPerInch;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        return int(devicePixelRatioFScale());
    case PdmDepth:
        return 32;
    case PdmNumColors:
        return INT_MAX;
    default:
        return 0;
    }
}

// The pages and resources objects get numbers first so every page dictionary can name them; they
// are written only in finish. 1200/25.4 is about 47.24 device pixels per millimetre.
PdfReportFile::PdfReportFile(QIODevice* device, const ReportPageSetup& setup)
    : m_file(device), m_fonts(m_file), m_dotsPerMm(kDotsPerInch / 25.4),
      m_mediaBox(setup.pageLayout().fullRectPoints()), m_pagesObject(m_file.reserve()),
      m_resourcesObject(m_file.reserve())
{}

// Each number ends in a space so an operator can follow at once.
void PdfReportFile::appendPoint(const QPointF& point)
{
    appendNumber(m_content, point.x());
    m_content += ' ';
    appendNumber(m_content, point.y());
    m_content += ' ';
}

// Gives re the top-left corner and a positive height; under the page's flipped matrix that height
// runs down the sheet, so the rectangle covers the box as laid out.
void PdfReportFile::appendRect(const QRectF& box)
{
    appendPoint(box.topLeft());
    appendNumber(m_content, box.width());
    m_content += ' ';
    appendNumber(m_content, box.height());
    m_content += " re\n";
}

// Alpha goes through named graphics states: the key packs the 0 to 255 alpha with 0x100 for
// stroking, so stroke alpha 128 is key 0x180, named /SA128. Each distinct state gets its object
// number here; finish writes its dictionary.
void PdfReportFile::setAlpha(int alpha, bool stroking)
{
    int& current = stroking ? m_state.strokeAlpha : m_state.fillAlpha;
    if (alpha == current)
        return;
    current = alpha;
    const int key = alpha | (stroking ? 0x100 : 0);
    if (!m_alphas.contains(key))
        m_alphas.insert(key, m_file.reserve());
    m_content += stroking ? "/SA" : "/FA";
    appendInteger(m_content, alpha);
    m_content += " gs\n";
}

// Alpha is set apart, so the fill cache compares the colour only, and rg is written only when it
// differs.
void PdfReportFile::setFill(const QColor& color)
{
    setAlpha(color.alpha(), false);
    const QRgb rgb = color.rgb();
    if (rgb == m_state.fill)
        return;
    m_state.fill = rgb;
    appendColor(m_content, rgb);
    m_content += "rg\n";
}

// Cap, alpha, colour and width each produce an operator only when they differ from the cached
// state.
void PdfReportFile::setStroke(const QColor& color, double width, int cap)
{
    if (cap != m_state.cap) {
        m_state.cap = cap;
        appendInteger(m_content, cap);
        m_content += " J\n";
    }
    setAlpha(color.alpha(), true);
    if (color.rgb() != m_state.stroke) {
        m_state.stroke = color.rgb();
        appendColor(m_content, m_state.stroke);
        m_content += "RG\n";
    }
    if (width != m_state.lineWidth) {
        m_state.lineWidth = width;
        appendNumber(m_content, width);
        m_content += " w\n";
    }
}

void PdfReportFile::fillBox(const QRectF& box, const QColor& color)
{
    setFill(color);
    appendRect(box);
    m_content += "f\n";
}

// Saves the cached state along with q, since Q will undo any colour or width set inside the clip.
// One level is kept, so each clipTo must be closed by closeClip before the next.
void PdfReportFile::clipTo(const QRectF& box)
{
    m_saved = m_state;
    m_content += "q\n";
    appendRect(box);
    m_content += "W n\n";
}

// Restoring the cache with Q keeps later comparisons in step with the reader's real state.
void PdfReportFile::closeClip()
{
    m_content += "Q\n";
    m_state = m_saved;
}

// Millimetres to device pixels: 10 mm gives about 472.4.
QRectF PdfReportFile::toDevice(const QRectF& mm) const
{
    return QRectF(mm.x() * m_dotsPerMm, mm.y() * m_dotsPerMm, mm.width() * m_dotsPerMm,
                  mm.height() * m_dotsPerMm);
}

// Each content stream starts from the reader's default state, so the cache and current font are
// reset. The matrix scales device pixels by 72/1200 = 0.06 points and flips y from the top edge: a
// pixel at y 1200 lands 72 points below the top.
void PdfReportFile::addPage(const DocumentPage& page)
{
    m_content.clear(); // keeps its buffer for the next page
    m_state = State();
    m_currentFont = -1;
    // Device pixels from the sheet's top-left corner, as the painter draws on other devices.
    appendNumber(m_content, 72.0 / kDotsPerInch);
    m_content += " 0 0 ";
    appendNumber(m_content, -72.0 / kDotsPerInch);
    m_content += " 0 ";
    appendNumber(m_content, m_mediaBox.height());
    // Strokes snapped to the device's pixels, as Qt's writer asks: thin rules print evenly.
    m_content += " cm\n/GSa gs\n";
    for (const DrawOp& op : page.ops) {
        switch (op.kind) {
        case DrawOp::Kind::Text:
            paintText(op);
            break;
        case DrawOp::Kind::Rectangle:
            paintRectangle(op);
            break;
        case DrawOp::Kind::Picture:
            paintPicture(op);
            break;
        case DrawOp::Kind::Line:
            paintLine(op);
            break;
        case DrawOp::Kind::Barcode:
            paintBarcode(op);
            break;
        }
    }
    // The content stream is written first, then the page dictionary that points to it and to the
    // shared pages and resources objects.
    const int contents = m_file.reserve();
    const int object = m_file.reserve();
    m_file.writeStream(contents, QByteArray(),
                       QByteArrayView(m_content.data(), qsizetype(m_content.size())));
    QByteArray dictionary("<</Type/Page/Parent ");
    appendInteger(dictionary, m_pagesObject);
    dictionary.append(" 0 R/MediaBox[0 0 ");
    appendNumber(dictionary, m_mediaBox.width());
    dictionary.append(' ');
    appendNumber(dictionary, m_mediaBox.height());
    dictionary.append("]/Resources ");
    appendInteger(dictionary, m_resourcesObject);
    dictionary.append(" 0 R/Contents ");
    appendInteger(dictionary, contents);
    dictionary.append(" 0 R>>");
    m_file.writeObject(object, dictionary);
    m_pages.append(object);
}

// True when the line's ink box, placed at origin, lies inside the op's box; when it does not,
// paintLines clips text ops.
bool PdfReportFile::inkInside(const LineGlyphs& glyphs, const QPointF& origin,
                              const QRectF& box) const
{
    // A device pixel of room, as the printer path allows.
    return box.adjusted(1, 1, -1, -1).contains(glyphs.ink.translated(origin));
}

// Draws a run as filled paths for fonts that cannot be embedded: each glyph outline is moved into
// place, written as m, l and c operators and filled by its own fill rule; empty outlines such as
// spaces are skipped. Such text cannot be found or copied by readers.
void PdfReportFile::paintOutlines(const QGlyphRun& run, const QPointF& origin)
{
    const QRawFont raw = run.rawFont();
    const QList<quint32> indexes = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    for (qsizetype i = 0; i < indexes.size(); ++i) {
        const QPainterPath outline = raw.pathForGlyph(indexes[i]).translated(origin + positions[i]);
        if (outline.isEmpty())
            continue;
        for (int e = 0; e < outline.elementCount(); ++e) {
            const QPainterPath::Element element = outline.elementAt(e);
            appendPoint(element);
            if (element.isMoveTo()) {
                m_content += "m\n";
            } else if (element.isLineTo()) {
                m_content += "l\n";
            } else {
                // A cubic curve: its two control points follow as data elements.
                appendPoint(outline.elementAt(e + 1));
                appendPoint(outline.elementAt(e + 2));
                m_content += "c\n";
                e += 2;
            }
        }
        m_content += outline.fillRule() == Qt::WindingFill ? "f\n" : "f*\n";
    }
}

void PdfReportFile::paintGlyphs(const LineGlyphs& glyphs, const QPointF& origin)
{
    for (const QGlyphRun& run : glyphs.runs) {
        if (run.glyphIndexes().isEmpty())
            continue;
        const QRawFont raw = run.rawFont();
        const PdfFonts::Face face = m_fonts.face(raw);
        if (face.font < 0) {
            paintOutlines(run, origin);
            continue;
        }
        paintRun(run, raw, face, origin);
        if (face.thickening > 0) {
            // A bold Qt makes from a lighter face: printed twice, the second time a little to
            // the left and left out of the text readers find, as Qt's writer prints it.
            const double shift = std::round(face.thickening * raw.pixelSize() * 64) / 64 / 2;
            m_content += "/Span<</ActualText()>>BDC\n";
            paintRun(run, raw, face, origin - QPointF(shift, 0));
            m_content += "EMC\n";
        }
    }
}

// Writes one text object for a run. The font size is the pixel size, so the font's thousandths map
// to device pixels. pen follows where the reader will put the next glyph from the W widths; a
// change of baseline beyond kPlacementSlack sets a new Tm, and a horizontal drift beyond it adds a
// TJ adjustment.
void PdfReportFile::paintRun(const QGlyphRun& run, const QRawFont& raw, const PdfFonts::Face& face,
                             const QPointF& origin)
{
    const QList<quint32> indexes = run.glyphIndexes();
    const QList<QPointF> positions = run.positions();
    const int font = face.font;
    const double size = raw.pixelSize();
    if (size <= 0)
        return;
    m_content += "BT\n/F";
    appendInteger(m_content, font);
    m_content += ' ';
    appendNumber(m_content, size);
    m_content += " Tf\n";
    std::string shown;
    bool adjusted = false;
    bool inString = false;
    double pen = 0;      // where the reader's pen stands, along the line
    double baseline = 0; // of the glyphs shown since the last Tm
    // Plain Tj when nothing was adjusted; otherwise strings and numbers go in a TJ array.
    const auto flush = [&] {
        if (shown.empty())
            return;
        if (inString)
            shown += '>';
        if (adjusted) {
            m_content += '[';
            m_content += shown;
            m_content += "] TJ\n";
        } else {
            m_content += shown;
            m_content += " Tj\n";
        }
        shown.clear();
        adjusted = inString = false;
    };
    for (qsizetype i = 0; i < indexes.size(); ++i) {
        const QPointF at = positions[i];
        if (i == 0 || qAbs(at.y() - baseline) > kPlacementSlack) {
            flush();
            // The -1 flips y back upright under the page's flipped matrix, and slant shears the
            // glyphs for a synthetic italic.
            m_content += "1 0 ";
            appendNumber(m_content, face.slant);
            m_content += " -1 ";
            appendPoint(origin + at);
            m_content += "Tm\n";
            pen = at.x();
            baseline = at.y();
        }
        const double off = at.x() - pen;
        if (qAbs(off) > kPlacementSlack) {
            if (inString)
                shown += '>';
            inString = false;
            // TJ numbers are thousandths of the text size, subtracted from the pen: at size 40 a
            // glyph 0.5 px right of the pen gives -12.5, which moves the pen +0.5 px. Rounding to
            // three decimals keeps pen equal to what the reader will compute.
            const double thousandths = std::round(-off * 1000 / size * 1000) / 1000;
            appendNumber(shown, thousandths);
            pen -= thousandths * size / 1000;
            adjusted = true;
        }
        if (!inString)
            shown += '<';
        inString = true;
        // Identity-H codes are two bytes, four hex digits holding the glyph index; use() marks the
        // glyph for the subset and returns its width.
        appendHex4(shown, indexes[i]);
        pen += m_fonts.use(font, indexes[i], raw) * size / 1000;
    }
    flush();
    m_content += "ET\n";
}

// Shapes count lines of op.lines, each placed one first.height() below the last, and draws them
// with their decorations. The QFont is made on the 1200-dpi device so its pixel size matches the
// page units, and letters are noted for the ToUnicode maps before shaping.
void PdfReportFile::paintLines(const DrawOp& op, const QRectF& first, Qt::Alignment horizontal,
                               int count)
{
    const QFont font(op.font, &m_resolution);
    const Qt::LayoutDirection direction = QGuiApplication::layoutDirection();
    const double step = first.height();
    struct Placed
    {
        const LineGlyphs* glyphs;
        QPointF origin;
    };
    // Lines as drawText takes them: breaks and tabs are spaces, a text ends at its first
    // alternative.
    const auto drawable = [](QString text) {
        const qsizetype alternative = text.indexOf(QChar(0x9c));
        if (alternative >= 0)
            text.truncate(alternative);
        for (QChar& c : text) {
            if (c == u'\t' || c == u'\r' || c == u'\n')
                c = u' ';
        }
        return text;
    };
    QList<LineGlyphs> lines;
    lines.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString text = drawable(op.lines[i]);
        m_fonts.noteLetters(text);
        lines.append(text.isEmpty() ? LineGlyphs() : m_shaped.glyphs(font, direction, text));
    }
    const QRectF box = toDevice(op.rect);
    QList<QPointF> origins;
    bool inside = true;
    for (int i = 0; i < count; ++i) {
        const QRectF line = first.translated(0, i * step);
        double x = line.x();
        // A 1000 px line holding 400 px of text starts 600 px in when right-aligned and 300 px
        // when centred.
        if (horizontal & Qt::AlignRight)
            x = line.right() - lines[i].advance;
        else if (horizontal & Qt::AlignHCenter)
            x = line.x() + (line.width() - lines[i].advance) / 2;
        origins.append(QPointF(x, line.y()));
        if (!lines[i].runs.isEmpty() && !inkInside(lines[i], origins.last(), box))
            inside = false;
    }
    // Only text ops are clipped, and only when some line's ink leaves the box; barcode captions
    // never are.
    const bool clipped = op.kind == DrawOp::Kind::Text && !inside;
    if (clipped)
        clipTo(box);
    setFill(op.color);
    for (int i = 0; i < count; ++i)
        paintGlyphs(lines[i], origins[i]);
    // Decorations are filled rules of the font's line width across the line's advance, centred at
    // offsets from the baseline, the line top plus the ascent; empty lines get none.
    if (font.underline() || font.overline() || font.strikeOut()) {
        const QFontMetricsF metrics(font, &m_resolution);
        const double width = metrics.lineWidth();
        for (int i = 0; i < count; ++i) {
            if (lines[i].runs.isEmpty())
                continue;
            const double baseline = origins[i].y() + metrics.ascent();
            const auto rule = [&](double y) {
                fillBox(QRectF(origins[i].x(), y - width / 2, lines[i].advance, width), op.color);
            };
            if (font.underline())
                rule(baseline + metrics.underlinePos());
            if (font.overline())
                rule(baseline - metrics.overlinePos());
            if (font.strikeOut())
                rule(baseline - metrics.strikeOutPos());
        }
    }
    if (clipped)
        closeClip();
}

// The background goes under the text; the first line box sits at the top of the op's box, one line
// height tall.
void PdfReportFile::paintText(const DrawOp& op)
{
    const QRectF box = toDevice(op.rect);
    if (op.background.isValid())
        fillBox(box, op.background);
    const double lineHeight = op.lineHeight * m_dotsPerMm;
    paintLines(op, QRectF(box.left(), box.top(), box.width(), lineHeight),
               op.alignment & Qt::AlignHorizontal_Mask, int(op.lines.size()));
}

// The stroke runs along a rectangle inset by half a pen so its outer edge meets the box: a 10 px
// pen on a box edge at 0 is stroked at 5. A box no wider or taller than two pens is filled with
// the pen colour instead, over any fill.
void PdfReportFile::paintRectangle(const DrawOp& op)
{
    const QRectF box = toDevice(op.rect);
    if (op.fill.isValid())
        fillBox(box, op.fill);
    if (op.penWidth <= 0)
        return;
    const double pen = op.penWidth * m_dotsPerMm;
    // The outline lies inside the box; a box thinner than two pens is all outline.
    if (box.width() <= 2 * pen || box.height() <= 2 * pen) {
        fillBox(box, op.penColor);
        return;
    }
    setStroke(op.penColor, pen, kSquareCap); // as a pen's default; renderers snap by it
    appendRect(box.adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2));
    m_content += "S\n";
}

// Rising goes from bottom-left to top-right, otherwise from top-left to bottom-right; flat caps
// end the stroke at those corners.
void PdfReportFile::paintLine(const DrawOp& op)
{
    if (op.penWidth <= 0)
        return;
    const QRectF box = toDevice(op.rect);
    setStroke(op.penColor, op.penWidth * m_dotsPerMm, kFlatCap);
    appendPoint(op.rising ? box.bottomLeft() : box.topLeft());
    m_content += "m\n";
    appendPoint(op.rising ? box.topRight() : box.bottomRight());
    m_content += "l\nS\n";
}

// Bars are filled in the op colour; the caption, if any, is one centred line in a line-height band
// at the bottom of the box.
void PdfReportFile::paintBarcode(const DrawOp& op)
{
    for (const QRectF& bar : op.bars)
        fillBox(toDevice(bar), op.color);
    if (op.lines.isEmpty())
        return;
    const QRectF box = toDevice(op.rect);
    const double lineHeight = op.lineHeight * m_dotsPerMm;
    paintLines(op, QRectF(box.left(), box.bottom() - lineHeight, box.width(), lineHeight),
               Qt::AlignHCenter, 1);
}

// Returns the image's resource number, 0 for the first (/Im0), writing the image only the first
// time: images are keyed by QImage::cacheKey, so copies of one image share an XObject. Pixels
// become 8-bit RGB; alpha bytes go into a DeviceGray stream named as the soft mask.
int PdfReportFile::picture(const QImage& image)
{
    const auto known = m_pictures.constFind(image.cacheKey());
    if (known != m_pictures.constEnd())
        return known->first;
    const bool alpha = image.hasAlphaChannel();
    const QImage pixels =
        image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    QByteArray colors, opacity;
    colors.reserve(qsizetype(pixels.width()) * pixels.height() * 3);
    for (int y = 0; y < pixels.height(); ++y) {
        const uchar* row = pixels.constScanLine(y);
        if (!alpha) {
            colors.append(reinterpret_cast<const char*>(row), qsizetype(pixels.width()) * 3);
            continue;
        }
        for (int x = 0; x < pixels.width(); ++x) {
            colors.append(reinterpret_cast<const char*>(row + 4 * x), 3);
            opacity.append(char(row[4 * x + 3]));
        }
    }
    const auto header = [&](const char* space) {
        QByteArray dictionary("/Type/XObject/Subtype/Image/Width ");
        appendInteger(dictionary, pixels.width());
        dictionary.append("/Height ");
        appendInteger(dictionary, pixels.height());
        dictionary.append("/ColorSpace/");
        dictionary.append(space);
        dictionary.append("/BitsPerComponent 8");
        return dictionary;
    };
    QByteArray dictionary = header("DeviceRGB");
    if (alpha) {
        const int mask = m_file.reserve();
        m_file.writeStream(mask, header("DeviceGray"), opacity);
        dictionary.append("/SMask ");
        appendInteger(dictionary, mask);
        dictionary.append(" 0 R");
    }
    const int object = m_file.reserve();
    m_file.writeStream(object, dictionary, colors);
    const int number = int(m_pictures.size());
    m_pictures.insert(image.cacheKey(), {number, object});
    return number;
}

// Clips to the op box and maps the image's unit square onto the picture rectangle; the negative
// height from the bottom-left corner puts the image's first row at the top under the flipped page
// matrix.
void PdfReportFile::paintPicture(const DrawOp& op)
{
    if (op.picture.isNull())
        return;
    const int number = picture(op.picture);
    const QRectF target = toDevice(op.pictureRect);
    clipTo(toDevice(op.rect));
    appendNumber(m_content, target.width());
    m_content += " 0 0 ";
    appendNumber(m_content, -target.height());
    m_content += ' ';
    appendPoint(target.bottomLeft());
    m_content += "cm\n/Im";
    appendInteger(m_content, number);
    m_content += " Do\n";
    closeClip();
}

// Must run once after all pages. Fonts go first, into objects reserved while drawing; then one
// resources dictionary for all pages lists /F<n> fonts, /Im<n> images, the stroke-adjust state GSa
// and each alpha state, whose dictionaries are written here with alpha/255 as opacity.
bool PdfReportFile::finish(QString* error)
{
    if (m_pages.isEmpty())
        addPage(DocumentPage()); // a file of no pages is one blank sheet, as printing gives
    if (!m_fonts.write(error))
        return false;
    QByteArray resources("<</ProcSet[/PDF/Text/ImageB/ImageC]/Font<<");
    for (int font = 0; font < m_fonts.count(); ++font) {
        resources.append("/F");
        appendInteger(resources, font);
        resources.append(' ');
        appendInteger(resources, m_fonts.object(font));
        resources.append(" 0 R");
    }
    resources.append(">>/XObject<<");
    for (const auto& [number, object] : std::as_const(m_pictures)) {
        resources.append("/Im");
        appendInteger(resources, number);
        resources.append(' ');
        appendInteger(resources, object);
        resources.append(" 0 R");
    }
    const int adjusted = m_file.reserve();
    m_file.writeObject(adjusted, "<</Type/ExtGState/SA true>>");
    resources.append(">>/ExtGState<</GSa ");
    appendInteger(resources, adjusted);
    resources.append(" 0 R");
    for (auto it = m_alphas.cbegin(); it != m_alphas.cend(); ++it) {
        const bool stroking = it.key() & 0x100;
        const int alpha = it.key() & 0xff;
        resources.append(stroking ? "/SA" : "/FA");
        appendInteger(resources, alpha);
        resources.append(' ');
        appendInteger(resources, it.value());
        resources.append(" 0 R");
        QByteArray state(stroking ? "<</Type/ExtGState/CA " : "<</Type/ExtGState/ca ");
        appendNumber(state, alpha / 255.0);
        state.append(">>");
        m_file.writeObject(it.value(), state);
    }
    resources.append(">>>>");
    m_file.writeObject(m_resourcesObject, resources);

    // The list of pages of a long run is written as it is made.
    m_file.beginObject(m_pagesObject);
    QByteArray pages("<</Type/Pages/Kids[");
    for (const int page : std::as_const(m_pages)) {
        appendInteger(pages, page);
        pages.append(" 0 R ");
        // Kids are written in pieces of about 64 KiB so a long run never holds the whole list in
        // memory.
        if (pages.size() >= 65536) {
            m_file.write(pages);
            pages.clear();
        }
    }
    pages.append("]/Count ");
    appendInteger(pages, m_pages.size());
    pages.append(">>");
    m_file.write(pages);
    m_file.endObject();

    const int catalog = m_file.reserve();
    QByteArray root("<</Type/Catalog/Pages ");
    appendInteger(root, m_pagesObject);
    root.append(" 0 R>>");
    m_file.writeObject(catalog, root);

    const int info = m_file.reserve();
    QByteArray about("<</Creator");
    PdfSyntax::appendTextString(about, QStringLiteral("Marvento"));
    about.append("/Producer");
    PdfSyntax::appendTextString(about, QStringLiteral("Marvento"));
    // A PDF date, D:yyyyMMddhhmmss followed by Z for UTC.
    about.append("/CreationDate(D:");
    about.append(
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddhhmmss")).toLatin1());
    about.append("Z)>>");
    m_file.writeObject(info, about);
    // A failed write says whether the file passed the 4 GB limit, for which the message suggests
    // printing in parts.
    if (!m_file.finish(catalog, info)) {
        if (error) {
            *error = m_file.tooLarge()
                         ? QStringLiteral("PDF вышел больше 4 ГБ: напечатайте его по частям.")
                         : QStringLiteral("Не удалось записать PDF.");
        }
        return false;
    }
    return true;
}
