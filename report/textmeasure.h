#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QStringList>

#include "report/letterwidths.h"

#include <memory>

// Measures report texts in millimetres, independent of the screen: metrics come from a
// fixed high-resolution device so that layout gives the same result on every machine.
class TextMeasure
{
public:
    TextMeasure();

    double width(const QFont& font, const QString& text);
    // Whether width(font, text) > limit, mostly without measuring the text whole.
    bool wider(const QFont& font, const QString& text, double limit);
    double lineHeight(const QFont& font);
    double ascent(const QFont& font);

    // Splits text at its line breaks (CR, LF or CR LF); with wrap, also at spaces so that
    // no line is wider than width where a space allows it. With maxLines, stops after that
    // many lines: a box that holds a few lines costs the same however long the text is.
    QStringList lines(const QFont& font, const QString& text, bool wrap, double width,
                      qsizetype maxLines = -1);

private:
    struct Measured
    {
        QFontMetricsF metrics;
        LetterWidths letters;
    };

    Measured& measured(const QFont& font);
    static double advance(const QFontMetricsF& fm, QStringView text);
    static void wrapParagraph(Measured& font, QStringView paragraph, double widthPx,
                              qsizetype maxLines, QStringList& out);

    QImage m_device;
    QHash<QFont, std::shared_ptr<Measured>> m_fonts;
    QFont m_lastFont;
    Measured* m_last = nullptr;
};
