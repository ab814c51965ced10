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

TextMeasure::Measured& TextMeasure::measured(const QFont& font)
{
    // Texts of one font come in runs: the last one is known without hashing the font.
    if (m_last && m_lastFont == font)
        return *m_last;
    // Fonts are compared as requested, hinting included: no text is built for a look-up.
    auto it = m_fonts.find(font);
    if (it == m_fonts.end()) {
        const QFontMetricsF metrics(font, &m_device);
        it = m_fonts.insert(font,
                            std::make_shared<Measured>(Measured{metrics, LetterWidths(metrics)}));
    }
    m_last = it->get();
    m_lastFont = font;
    return **it;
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
    return advance(measured(font).metrics, text) * kMmPerPx;
}

bool TextMeasure::wider(const QFont& font, const QString& text, double limit)
{
    Measured& m = measured(font);
    const LetterWidths::Script script = LetterWidths::scriptOf(text);
    if (m.letters.trusted() && script != LetterWidths::Unestimable) {
        const double estimate = m.letters.estimate(script, text);
        const double limitPx = limit / kMmPerPx;
        if (estimate + m.letters.margin() <= limitPx)
            return false;
        if (estimate - m.letters.margin() > limitPx)
            return true;
        if (m.letters.decidesNearLimit(script))
            return estimate * kMmPerPx > limit; // as the exact width is compared below
        const double exact = advance(m.metrics, text);
        m.letters.check(script, estimate, exact);
        return exact * kMmPerPx > limit;
    }
    return advance(m.metrics, text) * kMmPerPx > limit;
}

double TextMeasure::lineHeight(const QFont& font)
{
    return measured(font).metrics.lineSpacing() * kMmPerPx;
}

double TextMeasure::ascent(const QFont& font)
{
    return measured(font).metrics.ascent() * kMmPerPx;
}

QStringList TextMeasure::lines(const QFont& font, const QString& text, bool wrap, double width,
                               qsizetype maxLines)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    const auto full = [maxLines](const QStringList& out) {
        return maxLines >= 0 && out.size() >= maxLines;
    };
    QStringList out;
    Measured& measuredFont = measured(font);
    qsizetype start = 0;
    while (!full(out)) {
        const QRegularExpressionMatch match = lineBreak.match(text, start);
        const qsizetype end = match.hasMatch() ? match.capturedStart() : text.size();
        if (wrap)
            wrapParagraph(measuredFont, QStringView(text).sliced(start, end - start),
                          width / kMmPerPx, maxLines, out);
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

void TextMeasure::wrapParagraph(Measured& font, QStringView paragraph, double widthPx,
                                qsizetype maxLines, QStringList& out)
{
    // Only the text of one line is ever measured, never the rest of the paragraph: wrapping
    // stays linear in the length of the text however long it is.
    LetterWidths& letters = font.letters;
    // A line is shaped in the script of its paragraph only when the paragraph has one.
    const LetterWidths::Script script = LetterWidths::scriptOf(paragraph);
    qsizetype start = 0;
    // The estimated advance of paragraph[start, estimatedTo), carried along the line. A line
    // of digits and signs alone is shaped as such; its first letter gives it the script.
    qsizetype estimatedTo = 0;
    double estimate = 0;
    LetterWidths::Script lineScript = LetterWidths::Common;
    const auto estimateTo = [&](qsizetype to) {
        for (; estimatedTo < to; ++estimatedTo) {
            const QChar c = paragraph.at(estimatedTo);
            if (lineScript != script && LetterWidths::scriptOf(QStringView(&c, 1)) != lineScript) {
                lineScript = script;
                estimate = letters.estimate(script, paragraph.sliced(start, estimatedTo - start));
            }
            estimate += letters.next(
                lineScript, estimatedTo > start ? paragraph.at(estimatedTo - 1) : QChar(), c);
        }
    };
    // Whether paragraph[start, to) fits; to only grows along a line. An estimate far enough
    // from the edge decides alone, one near it is checked by measuring the line.
    const auto fits = [&](qsizetype to) {
        const QStringView part = paragraph.sliced(start, to - start);
        if (script == LetterWidths::Unestimable || !letters.trusted())
            return advance(font.metrics, part) <= widthPx;
        estimateTo(to);
        if (estimate + letters.margin() <= widthPx)
            return true;
        if (estimate - letters.margin() > widthPx)
            return false;
        if (letters.decidesNearLimit(lineScript))
            return estimate <= widthPx;
        const double exact = advance(font.metrics, part);
        letters.check(lineScript, estimate, exact);
        return exact <= widthPx;
    };
    const qsizetype length = paragraph.size();
    while (maxLines < 0 || out.size() < maxLines) {
        estimatedTo = start;
        estimate = 0;
        lineScript = LetterWidths::Common;
        // The last space at which the line still fits; a leading space of the line is
        // part of its text, not a place to break.
        qsizetype breakAt = -1;
        qsizetype from = start + 1;
        bool pastTheEdge = false; // a space was met where the line no longer fits
        while (from < length) {
            const qsizetype space = paragraph.indexOf(QLatin1Char(' '), from);
            if (space < 0)
                break;
            if (!fits(space)) {
                pastTheEdge = true;
                break;
            }
            breakAt = space;
            from = space + 1;
        }
        // Every space of the rest fits: the rest is measured once, as the last line may be.
        if (!pastTheEdge && fits(length)) {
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
