#include "report/textmeasure.h"

#include <QRegularExpression>

#include <algorithm>

namespace {
constexpr int kDpi = 720;
constexpr double kMmPerPx = 25.4 / kDpi;
// Letters measured at once at most; far below the length at which an advance wraps around.
constexpr qsizetype kPiece = 16384;
} // namespace

TextMeasure::TextMeasure() : m_device(1, 1, QImage::Format_RGB32)
{
    const int dotsPerMeter = qRound(kDpi / 0.0254);
    m_device.setDotsPerMeterX(dotsPerMeter);
    m_device.setDotsPerMeterY(dotsPerMeter);
}

const QFontMetricsF& TextMeasure::metrics(const QFont& font)
{
    // Fonts are compared as requested, hinting included: no text is built for a look-up.
    auto it = m_metrics.find(font);
    if (it == m_metrics.end())
        it = m_metrics.insert(font, QFontMetricsF(font, &m_device));
    return *it;
}

double TextMeasure::advance(const QFontMetricsF& fm, QStringView text)
{
    // The font system adds advances in 32-bit fixed point, which wraps around past some
    // 33 million pixels (a few hundred thousand letters at this resolution): a text that
    // long is measured in pieces. Shorter texts are measured whole, kerning and all.
    if (text.size() <= kPiece)
        return fm.horizontalAdvance(text.toString());
    double sum = 0;
    while (!text.isEmpty()) {
        qsizetype length = std::min(kPiece, text.size());
        if (length < text.size() && text.at(length - 1).isHighSurrogate())
            ++length; // a letter outside the basic plane stays whole
        sum += fm.horizontalAdvance(text.first(length).toString());
        text = text.sliced(length);
    }
    return sum;
}

double TextMeasure::width(const QFont& font, const QString& text)
{
    return advance(metrics(font), text) * kMmPerPx;
}

double TextMeasure::lineHeight(const QFont& font)
{
    return metrics(font).lineSpacing() * kMmPerPx;
}

double TextMeasure::ascent(const QFont& font)
{
    return metrics(font).ascent() * kMmPerPx;
}

QStringList TextMeasure::lines(const QFont& font, const QString& text, bool wrap, double width,
                               qsizetype maxLines)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    const auto full = [maxLines](const QStringList& out) {
        return maxLines >= 0 && out.size() >= maxLines;
    };
    QStringList out;
    const QFontMetricsF& fm = metrics(font);
    qsizetype start = 0;
    while (!full(out)) {
        const QRegularExpressionMatch match = lineBreak.match(text, start);
        const qsizetype end = match.hasMatch() ? match.capturedStart() : text.size();
        if (wrap)
            wrapParagraph(fm, QStringView(text).sliced(start, end - start), width / kMmPerPx,
                          maxLines, out);
        else
            out.append(text.mid(start, end - start));
        if (!match.hasMatch())
            break;
        start = match.capturedEnd();
    }
    if (full(out))
        out.resize(maxLines);
    return out;
}

void TextMeasure::wrapParagraph(const QFontMetricsF& fm, QStringView paragraph, double widthPx,
                                qsizetype maxLines, QStringList& out)
{
    // Only the text of one line is ever measured, never the rest of the paragraph: wrapping
    // stays linear in the length of the text however long it is.
    const auto advance = [&fm](QStringView part) { return TextMeasure::advance(fm, part); };
    qsizetype start = 0;
    const qsizetype length = paragraph.size();
    while (maxLines < 0 || out.size() < maxLines) {
        // The last space at which the line still fits; a leading space of the line is
        // part of its text, not a place to break.
        qsizetype breakAt = -1;
        qsizetype from = start + 1;
        bool pastTheEdge = false; // a space was met where the line no longer fits
        while (from < length) {
            const qsizetype space = paragraph.indexOf(QLatin1Char(' '), from);
            if (space < 0)
                break;
            if (advance(paragraph.sliced(start, space - start)) > widthPx) {
                pastTheEdge = true;
                break;
            }
            breakAt = space;
            from = space + 1;
        }
        // Every space of the rest fits: the rest is measured once, as the last line may be.
        if (!pastTheEdge && advance(paragraph.sliced(start)) <= widthPx) {
            out.append(paragraph.sliced(start).toString());
            return;
        }
        if (breakAt < 0) {
            // A word wider than the box: it stays whole and is cut off at the box edge.
            breakAt = paragraph.indexOf(QLatin1Char(' '), start + 1);
            if (breakAt < 0) {
                out.append(paragraph.sliced(start).toString());
                return;
            }
        }
        out.append(paragraph.sliced(start, breakAt - start).toString());
        start = breakAt;
        while (start < length && paragraph.at(start) == QLatin1Char(' '))
            ++start;
        if (start >= length)
            return;
    }
}
