/*
 * Measures text in millimetres by asking QFontMetricsF about a 1×1 image set to 720 dots per inch,
 * then scaling the pixel results by 25.4/720. Metrics are cached per font key, so repeated
 * measurements of one font reuse one object. lines splits text at any line break and, when asked,
 * wraps each paragraph at spaces to a width given in millimetres.
 */
#include "platform/report/textmeasure.h"

#include <QRegularExpression>

namespace {
constexpr int kDpi = 720;
constexpr double kMmPerPx = 25.4 / kDpi;
} // namespace

TextMeasure::TextMeasure() : m_device(1, 1, QImage::Format_RGB32)
{
    // The image stores its resolution in dots per metre: 720 / 0.0254 ≈ 28346.46, which rounds to
    // 28346.
    const int dotsPerMeter = qRound(kDpi / 0.0254);
    m_device.setDotsPerMeterX(dotsPerMeter);
    m_device.setDotsPerMeterY(dotsPerMeter);
}

const QFontMetricsF& TextMeasure::metrics(const QFont& font)
{
    // The key makes equal fonts that were built separately share one cache entry.
    const QString key = font.key();
    auto it = m_metrics.find(key);
    if (it == m_metrics.end())
        it = m_metrics.insert(key, QFontMetricsF(font, &m_device));
    return *it;
}

double TextMeasure::width(const QFont& font, const QString& text)
{
    return metrics(font).horizontalAdvance(text) * kMmPerPx;
}

double TextMeasure::lineHeight(const QFont& font)
{
    return metrics(font).lineSpacing() * kMmPerPx;
}

double TextMeasure::ascent(const QFont& font)
{
    return metrics(font).ascent() * kMmPerPx;
}

QStringList TextMeasure::lines(const QFont& font, const QString& text, bool wrap, double width)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    const QStringList paragraphs = text.split(lineBreak);
    QStringList out;
    // Without wrapping, each paragraph stays a single line however wide it is.
    if (!wrap)
        return paragraphs;
    const QFontMetricsF& fm = metrics(font);
    for (const QString& paragraph : paragraphs)
        wrapParagraph(fm, paragraph, width / kMmPerPx, out);
    return out;
}

void TextMeasure::wrapParagraph(const QFontMetricsF& fm, const QString& paragraph, double widthPx,
                                QStringList& out)
{
    qsizetype start = 0;
    const qsizetype length = paragraph.size();
    while (true) {
        // The rest of the paragraph fits, so it becomes the last line. An empty paragraph also
        // fits and yields one empty line.
        if (fm.horizontalAdvance(paragraph.mid(start)) <= widthPx) {
            out.append(paragraph.mid(start));
            return;
        }
        // The last space at which the line still fits; a leading space of the line is
        // part of its text, not a place to break.
        qsizetype breakAt = -1;
        // Searching from one past start means a space at start itself is never chosen as the
        // break.
        qsizetype from = start + 1;
        while (from < length) {
            const qsizetype space = paragraph.indexOf(QLatin1Char(' '), from);
            if (space < 0)
                break;
            if (fm.horizontalAdvance(paragraph.mid(start, space - start)) > widthPx)
                break;
            breakAt = space;
            from = space + 1;
        }
        if (breakAt < 0) {
            // A word wider than the box: it stays whole and is cut off at the box edge.
            breakAt = paragraph.indexOf(QLatin1Char(' '), start + 1);
            if (breakAt < 0) {
                out.append(paragraph.mid(start));
                return;
            }
        }
        out.append(paragraph.mid(start, breakAt - start));
        // The spaces at the break are skipped so the next line does not begin with them. If only
        // spaces remain, no trailing empty line is added.
        start = breakAt;
        while (start < length && paragraph.at(start) == QLatin1Char(' '))
            ++start;
        if (start >= length)
            return;
    }
}
