#include "report/reportlayouter.h"

#include "report/barcodeencoder.h"
#include "report/fieldreference.h"
#include "report/report.h"
#include "report/reportrowsource.h"

#include <algorithm>

namespace {
// Pictures carry pixels; reports print them at this resolution at their natural size.
constexpr double kPictureDpi = 96;
// A text that does not fit is tried this much smaller at each step (of its layout size).
constexpr double kShrinkStep = 0.05;
// Measured widths carry rounding; a line this close to its box still fits.
constexpr double kFitTolerance = 0.05; // mm

void translate(DrawOp& op, double dx, double dy)
{
    op.rect.translate(dx, dy);
    op.pictureRect.translate(dx, dy);
    for (QRectF& bar : op.bars)
        bar.translate(dx, dy);
}
} // namespace

ReportDocument ReportLayouter::layout(const Report& report, const Sources& sources,
                                      const QDate& printDate)
{
    ReportDocument document;
    document.page = report.page();
    layout(
        report, sources,
        [&document](DocumentPage&& page) { document.pages.append(std::move(page)); }, printDate);
    return document;
}

void ReportLayouter::layout(const Report& report, const Sources& sources, const PageSink& sink,
                            const QDate& printDate)
{
    m_report = &report;
    m_sources = &sources;
    m_sink = &sink;
    m_date = printDate;
    m_fonts.clear();
    m_texts.clear();
    m_page = DocumentPage();
    m_pageNumber = 1;
    m_printable = report.page().printableRect();
    m_y = m_printable.top();
    m_pageEmpty = true;
    m_rowNumber = 0;

    addBand(report.band(ReportBand::Type::Title));
    const ReportBand* detail = report.band(ReportBand::Type::Detail);
    ReportRowSource* rows = sources.value(report.detailSource());
    if (detail && rows) {
        for (rows->first(); !rows->eof(); rows->next()) {
            ++m_rowNumber;
            addBand(detail);
        }
    }
    addBand(report.band(ReportBand::Type::Summary));
    finishPage();
    m_sink = nullptr;
}

void ReportLayouter::addBand(const ReportBand* band)
{
    if (!band)
        return;
    PlacedBand placed = placeBand(*band);
    const ReportBand* footer = m_report->band(ReportBand::Type::PageFooter);
    const double bottom = m_printable.bottom() - (footer ? footer->height : 0);
    // A band taller than a whole page still goes on a page of its own, cut at the edge.
    if (!m_pageEmpty && m_y + placed.height > bottom + 1e-6) {
        finishPage();
        ++m_pageNumber;
        m_y = m_printable.top();
    }
    DocumentPage& page = m_page;
    for (DrawOp& op : placed.ops) {
        translate(op, m_printable.left(), m_y);
        page.ops.append(std::move(op));
    }
    m_y += placed.height;
    m_pageEmpty = false;
}

void ReportLayouter::finishPage()
{
    // The page footer goes on, then the page is handed over and the next one starts empty.
    if (const ReportBand* footer = m_report->band(ReportBand::Type::PageFooter)) {
        PlacedBand placed = placeBand(*footer);
        const double top = m_printable.bottom() - footer->height;
        for (DrawOp& op : placed.ops) {
            translate(op, m_printable.left(), top);
            m_page.ops.append(std::move(op));
        }
    }
    (*m_sink)(std::move(m_page));
    m_page = DocumentPage();
}

ReportLayouter::PlacedBand ReportLayouter::placeBand(const ReportBand& band)
{
    PlacedBand placed;
    placed.height = band.height;
    for (const ReportElement& element : band.elements) {
        DrawOp op;
        if (element.isText()) {
            op = element.checkFit ? fittedTextOp(element, placed.ops) : textOp(element);
        } else if (element.kind == ReportElement::Kind::Rectangle) {
            op.kind = DrawOp::Kind::Rectangle;
            op.element = element.name;
            op.rect = element.rect;
            op.fill = element.fill;
            op.penWidth = element.penWidth;
            op.penColor = element.penColor;
        } else if (element.kind == ReportElement::Kind::Line) {
            op.kind = DrawOp::Kind::Line;
            op.element = element.name;
            op.rect = element.rect;
            op.penWidth = element.penWidth;
            op.penColor = element.penColor;
            op.rising = element.lineRising;
        } else if (element.kind == ReportElement::Kind::Barcode) {
            const QString text = barcodeText(element);
            // A hook that gives no text leaves this row without a bar code.
            if (text.isEmpty() && element.textHook)
                continue;
            op = barcodeOp(element, text);
        } else {
            if (element.picture.isNull())
                continue; // an empty picture draws nothing
            op.kind = DrawOp::Kind::Picture;
            op.element = element.name;
            op.rect = element.rect;
            op.picture = element.picture;
            const QSizeF natural(element.picture.width() * 25.4 / kPictureDpi,
                                 element.picture.height() * 25.4 / kPictureDpi);
            op.pictureRect =
                element.scalePicture ? element.rect : QRectF(element.rect.topLeft(), natural);
        }
        placed.height = std::max(placed.height, op.rect.bottom());
        placed.ops.append(std::move(op));
    }
    return placed;
}

QString ReportLayouter::textOf(const ReportElement& element) const
{
    QString text;
    switch (element.kind) {
    case ReportElement::Kind::StaticText:
        text = element.text;
        break;
    case ReportElement::Kind::DataText:
        if (ReportRowSource* source = m_sources->value(element.source))
            text = source->value(element.field).toString();
        break;
    case ReportElement::Kind::FieldText:
        text = expandFields(element.text);
        break;
    case ReportElement::Kind::SystemData:
        switch (element.systemField) {
        case ReportElement::SystemField::Date:
            text = m_date.toString(QStringLiteral("dd.MM.yyyy"));
            break;
        case ReportElement::SystemField::RowNumber:
            text = QString::number(m_rowNumber);
            break;
        case ReportElement::SystemField::PageNumber:
            text = QString::number(m_pageNumber);
            break;
        }
        break;
    default:
        break;
    }
    return element.textHook ? element.textHook(text) : text;
}

QString ReportLayouter::expandFields(const QString& text) const
{
    return FieldReference::expand(text, [this](const QString& source, const QString& field) {
        ReportRowSource* rows = m_sources->value(source);
        return rows ? rows->value(field).toString() : QString();
    });
}

QString ReportLayouter::barcodeText(const ReportElement& element) const
{
    const QString text = expandFields(element.text);
    return element.textHook ? element.textHook(text) : text;
}

DrawOp ReportLayouter::barcodeOp(const ReportElement& element, const QString& text)
{
    DrawOp op;
    op.kind = DrawOp::Kind::Barcode;
    op.element = element.name;
    op.rect = element.rect;
    op.color = element.color;
    BarcodeEncoder::Symbol symbol;
    QString error;
    if (!BarcodeEncoder::encode(element.symbology, text, &symbol, &error)) {
        // Shown in the box, so that the user sees why no bars are printed.
        ReportElement message = element;
        message.kind = ReportElement::Kind::StaticText;
        message.text = QStringLiteral("Штрихкод: ") + error;
        message.color = Qt::red;
        message.font.points = std::min(message.font.points, 8.0);
        message.sizing = ReportElement::Sizing::Fixed;
        message.wrap = true;
        // The message lives only here: kept out of the caches, which go by element.
        return layOutText(message, textOf(message), message.font.toFont(), nullptr);
    }
    QRectF area = element.rect;
    if (element.barcodeText) {
        op.font = element.font.toFont();
        op.lineHeight = m_measure.lineHeight(op.font);
        op.ascent = m_measure.ascent(op.font);
        op.lines = QStringList{symbol.text};
        op.alignment = Qt::AlignHCenter;
        area.setHeight(std::max(0.0, area.height() - op.lineHeight));
    }
    double scaleX = area.width() / symbol.size.width();
    double scaleY = area.height() / symbol.size.height();
    if (symbol.square)
        scaleX = scaleY = std::min(scaleX, scaleY);
    for (const QRectF& bar : std::as_const(symbol.bars)) {
        op.bars.append(QRectF(area.left() + bar.left() * scaleX, area.top() + bar.top() * scaleY,
                              bar.width() * scaleX, bar.height() * scaleY));
    }
    return op;
}

const QFont& ReportLayouter::fontOf(const ReportElement& element)
{
    auto font = m_fonts.find(&element);
    if (font == m_fonts.end())
        font = m_fonts.insert(&element, element.font.toFont());
    return *font;
}

DrawOp ReportLayouter::textOp(const ReportElement& element)
{
    return textOp(element, textOf(element), fontOf(element), nullptr);
}

DrawOp ReportLayouter::textOp(const ReportElement& element, const QString& text, const QFont& font,
                              bool* overflows)
{
    // Labels and the sender's lines come out the same on every row: each element keeps the
    // layouts of its last text, one per font size tried, and a new text replaces them.
    QList<LaidOutText>& known = m_texts[&element];
    if (!known.isEmpty() && known.first().text != text)
        known.clear();
    for (LaidOutText& entry : known) {
        if (entry.font != font)
            continue;
        if (overflows && !entry.checked) {
            // Whether it fits is worked out only when someone asks.
            entry.op = layOutText(element, text, font, &entry.overflows);
            entry.checked = true;
        }
        if (overflows)
            *overflows = entry.overflows;
        return entry.op;
    }
    LaidOutText entry{text, font, {}, false, overflows != nullptr};
    entry.op = layOutText(element, text, font, overflows ? &entry.overflows : nullptr);
    known.append(entry);
    if (overflows)
        *overflows = entry.overflows;
    return entry.op;
}

DrawOp ReportLayouter::layOutText(const ReportElement& element, const QString& text,
                                  const QFont& font, bool* overflows)
{
    DrawOp op;
    op.kind = DrawOp::Kind::Text;
    op.element = element.name;
    op.rect = element.rect;
    op.font = font;
    op.color = element.color;
    op.alignment = element.alignment;
    if (element.opaque)
        op.background = element.background;
    op.lineHeight = m_measure.lineHeight(font);
    op.ascent = m_measure.ascent(font);

    const bool wrap = element.wrap && element.sizing != ReportElement::Sizing::AutoWidth;
    // A fixed box keeps the lines that fit whole; the first line always stays and is clipped
    // at the box when the box is lower than one line. One line more tells that it is cut.
    const auto fitting = qsizetype(std::max(1.0, (op.rect.height() + 1e-6) / op.lineHeight));
    const bool fixed = element.sizing == ReportElement::Sizing::Fixed;
    op.lines = m_measure.lines(font, text, wrap, element.rect.width(), fixed ? fitting + 1 : -1);

    const auto tooWide = [&] {
        for (const QString& line : std::as_const(op.lines)) {
            if (m_measure.wider(font, line, element.rect.width() + kFitTolerance))
                return true;
        }
        return false;
    };
    if (overflows)
        *overflows = false;
    switch (element.sizing) {
    case ReportElement::Sizing::AutoWidth: {
        double width = 0;
        for (const QString& line : std::as_const(op.lines))
            width = std::max(width, m_measure.width(font, line));
        // The box keeps its anchor: a left label grows to the right, a centred one both ways.
        if (element.alignment & Qt::AlignHCenter)
            op.rect.moveLeft(element.rect.center().x() - width / 2);
        else if (element.alignment & Qt::AlignRight)
            op.rect.moveLeft(element.rect.right() - width);
        op.rect.setWidth(width);
        break;
    }
    case ReportElement::Sizing::AutoHeight:
        if (overflows)
            *overflows = op.lines.size() * op.lineHeight > element.rect.height() + kFitTolerance ||
                         tooWide();
        op.rect.setHeight(std::max(element.rect.height(), op.lines.size() * op.lineHeight));
        return op;
    case ReportElement::Sizing::Fixed:
        break;
    }
    // Cut off at the bottom.
    if (overflows && fixed)
        *overflows = op.lines.size() > fitting || tooWide();
    if (op.lines.size() > fitting)
        op.lines = op.lines.mid(0, fitting);
    return op;
}

DrawOp ReportLayouter::fittedTextOp(const ReportElement& element, const QList<DrawOp>& placed)
{
    const QString text = textOf(element); // once: a hook runs once per row
    const QFont& font = fontOf(element);
    bool overflows = false;
    DrawOp op = textOp(element, text, font, &overflows);
    overflows = overflows || coversText(op, placed, element.keepClearOf);
    // Smaller step by step; when even the smallest allowed size does not fit, that size is
    // printed and cut off as any text is.
    for (int step = 1; overflows && 1 - step * kShrinkStep >= element.minFontScale - 1e-9; ++step) {
        QFont smaller = font;
        smaller.setPointSizeF(element.font.points * (1 - step * kShrinkStep));
        op = textOp(element, text, smaller, &overflows);
        overflows = overflows || coversText(op, placed, element.keepClearOf);
    }
    if (overflows && m_overflow)
        m_overflow(element);
    return op;
}

bool ReportLayouter::coversText(const DrawOp& op, const QList<DrawOp>& placed, const QString& other)
{
    if (other.isEmpty())
        return false;
    const DrawOp* below = nullptr;
    for (const DrawOp& candidate : placed) {
        if (candidate.element == other && candidate.kind == DrawOp::Kind::Text)
            below = &candidate;
    }
    if (!below)
        return false;
    // An opaque text hides all its box; a transparent one only where its letters are.
    const QList<QRectF> covering = op.background.isValid() ? QList<QRectF>{op.rect} : inkLines(op);
    const QList<QRectF> covered = inkLines(*below);
    for (const QRectF& top : covering) {
        for (const QRectF& text : covered) {
            const QRectF common = top.intersected(text);
            if (common.width() > kFitTolerance && common.height() > kFitTolerance)
                return true;
        }
    }
    return false;
}

QList<QRectF> ReportLayouter::inkLines(const DrawOp& op)
{
    QList<QRectF> result;
    for (qsizetype i = 0; i < op.lines.size(); ++i) {
        const QString& line = op.lines[i];
        const QString ink = line.trimmed();
        if (ink.isEmpty())
            continue;
        const double full = m_measure.width(op.font, line);
        double left = op.rect.left();
        if (op.alignment & Qt::AlignHCenter)
            left = op.rect.center().x() - full / 2;
        else if (op.alignment & Qt::AlignRight)
            left = op.rect.right() - full;
        left += m_measure.width(op.font, line.left(line.indexOf(ink.at(0))));
        const QRectF box(left, op.rect.top() + i * op.lineHeight, m_measure.width(op.font, ink),
                         op.lineHeight);
        result.append(box.intersected(op.rect));
    }
    return result;
}
