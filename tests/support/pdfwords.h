/*
 * Reads a PDF's words back with their boxes, for tests that check where things were drawn.
 * pdfWords runs pdftotext with -bbox, scans its HTML output with one regular expression that
 * matches either a page tag or a word tag, converts points to millimetres and numbers pages from
 * 0. findWord and wordsOnPage then pick words by exact text and page number.
 */
#pragma once

#include <QList>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QSizeF>
#include <QString>

struct PdfWord
{
    QString text;
    QRectF mm; // from the top-left corner of the page
    int page;
};

// Words of a PDF with their boxes in millimetres, read back with poppler's pdftotext.
inline QList<PdfWord> pdfWords(const QString& fileName, QList<QSizeF>* pageSizes)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-bbox"), fileName, QStringLiteral("-")});
    process.waitForFinished(60000);
    const QString html = QString::fromUtf8(process.readAllStandardOutput());
    static const QRegularExpression tag(
        QStringLiteral("<page width=\"([\\d.]+)\" height=\"([\\d.]+)\">|<word xMin=\"([\\d.]+)\" "
                       "yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    // There are 72 points and 25.4 mm to the inch, so a page 595.28 pt wide becomes about 210 mm.
    constexpr double mmPerPt = 25.4 / 72;
    QList<PdfWord> words;
    // Starts before the first page, so the first page tag makes it 0 and each word takes the
    // number of the last page tag before it.
    int page = -1;
    auto it = tag.globalMatch(html);
    while (it.hasNext()) {
        const auto m = it.next();
        // Only the page alternative fills group 1; a word fills groups 3 to 7.
        if (!m.captured(1).isEmpty()) {
            ++page;
            pageSizes->append(QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) * mmPerPt);
            continue;
        }
        const QPointF topLeft(m.captured(3).toDouble(), m.captured(4).toDouble());
        const QPointF bottomRight(m.captured(5).toDouble(), m.captured(6).toDouble());
        words.append({m.captured(7), QRectF(topLeft * mmPerPt, bottomRight * mmPerPt), page});
    }
    return words;
}

// Returns the first match in reading order, or null; the pointer stays valid only while `words` is
// unchanged.
inline const PdfWord* findWord(const QList<PdfWord>& words, const QString& text, int page)
{
    for (const PdfWord& word : words) {
        if (word.text == text && word.page == page)
            return &word;
    }
    return nullptr;
}

inline QList<PdfWord> wordsOnPage(const QList<PdfWord>& words, const QString& text, int page)
{
    QList<PdfWord> found;
    for (const PdfWord& word : words) {
        if (word.text == text && word.page == page)
            found.append(word);
    }
    return found;
}
