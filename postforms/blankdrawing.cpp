/*
 * Turns a list of BlankItem descriptions into report elements. append shifts each item by an
 * origin and names it after the group name. It then emits a filled rectangle for a rule, an
 * outlined rectangle for a frame or heavy line, a row of filled dashes, or a static text.
 * rectangle chooses between fill and outline from the pen width.
 */
#include "postforms/blankdrawing.h"

#include "report/reportelement.h"

#include <algorithm>

namespace {

// Dash and gap lengths, in the same units as the item rectangles; one dash and its gap take 4
// units.
constexpr double kDash = 2.5;
constexpr double kGap = 1.5;

ReportElement rectangle(const QString& name, const QRectF& rect, double pen)
{
    ReportElement element;
    element.name = name;
    element.kind = ReportElement::Kind::Rectangle;
    element.rect = rect;
    // A positive pen draws an outline only; a pen of zero or less fills the rectangle solid black
    // instead.
    if (pen > 0) {
        element.penWidth = pen;
        element.penColor = Qt::black;
    } else {
        element.fill = Qt::black;
    }
    return element;
}

} // namespace

void BlankDrawing::appendDashes(QList<ReportElement>& elements, const QRectF& rect,
                                const QString& name)
{
    // The longer side sets the direction; a square is treated as horizontal.
    const bool vertical = rect.height() > rect.width();
    const double length = vertical ? rect.height() : rect.width();
    for (double at = 0; at < length; at += kDash + kGap) {
        // The last dash is shortened to end at the rectangle. For example, a length of 10 gives
        // dashes at 0, 4 and 8, and the last one is 2 long.
        const double dash = std::min(kDash, length - at);
        const QRectF piece = vertical ? QRectF(rect.left(), rect.top() + at, rect.width(), dash)
                                      : QRectF(rect.left() + at, rect.top(), dash, rect.height());
        elements.append(rectangle(name, piece, 0));
    }
}

void BlankDrawing::append(QList<ReportElement>& elements, const QList<BlankItem>& items,
                          const QPointF& origin, const QString& name)
{
    // Counts every item, not only texts, so a text's number is its place in the whole list.
    int number = 0;
    for (const BlankItem& item : items) {
        ++number;
        const QRectF rect = item.rect.translated(origin);
        const bool isText =
            item.kind == BlankItem::Kind::Label || item.kind == BlankItem::Kind::Title;
        // A non-text item with text uses that text as its name suffix; texts and items without
        // text use their 1-based position. For example, group "form" with a label third in the
        // list gives "form.3".
        const QString elementName =
            name + QLatin1Char('.') +
            (!isText && item.text ? QString::fromLatin1(item.text) : QString::number(number));
        switch (item.kind) {
        case BlankItem::Kind::Rule:
            elements.append(rectangle(elementName, rect, 0));
            break;
        case BlankItem::Kind::Frame:
            elements.append(rectangle(elementName, rect, kThinPen));
            break;
        case BlankItem::Kind::Heavy:
            elements.append(rectangle(elementName, rect, kHeavyPen));
            break;
        case BlankItem::Kind::Dashes:
            appendDashes(elements, rect, elementName);
            break;
        case BlankItem::Kind::Label:
        case BlankItem::Kind::Title: {
            ReportElement text;
            text.name = elementName;
            text.kind = ReportElement::Kind::StaticText;
            text.rect = rect;
            text.text = QString::fromUtf8(item.text);
            text.font.points = item.points;
            // A Title differs from a Label only in being bold.
            text.font.bold = item.kind == BlankItem::Kind::Title;
            text.alignment = item.alignment;
            elements.append(text);
            break;
        }
        }
    }
}
