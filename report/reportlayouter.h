#pragma once

#include "report/reportdocument.h"
#include "report/textmeasure.h"

#include <QDate>
#include <QHash>

#include <functional>

class Report;
class ReportRowSource;
struct ReportBand;
struct ReportElement;

// Runs a report over its row sources into a document. The detail band is laid out once
// per row of the detail source, from its first row, in its order; every other named
// source is read at its current row. A band that does not fit on the page goes to the
// next page. The document always has at least one page, even with no rows.
class ReportLayouter
{
public:
    using Sources = QHash<QString, ReportRowSource*>;
    // Receives each page once it is complete (its page footer included).
    using PageSink = std::function<void(DocumentPage&&)>;

    ReportDocument layout(const Report& report, const Sources& sources,
                          const QDate& printDate = QDate::currentDate());
    // The same, page by page: only the page being laid out is held, so a run of any length
    // needs the memory of one page.
    void layout(const Report& report, const Sources& sources, const PageSink& sink,
                const QDate& printDate = QDate::currentDate());

    // Called for every text with checkFit that does not fit its box even at its smallest
    // allowed size, while the row sources still stand on the row being laid out.
    using OverflowSink = std::function<void(const ReportElement& element)>;
    void setOverflowSink(OverflowSink sink) { m_overflow = std::move(sink); }

private:
    struct PlacedBand
    {
        QList<DrawOp> ops;
        double height = 0;
    };

    PlacedBand placeBand(const ReportBand& band);
    void addBand(const ReportBand* band);
    void finishPage();
    DrawOp textOp(const ReportElement& element);
    // *overflows (when given) tells whether the text does not fit its own box.
    DrawOp textOp(const ReportElement& element, const QString& text, const QFont& font,
                  bool* overflows);
    DrawOp layOutText(const ReportElement& element, const QString& text, const QFont& font,
                      bool* overflows);
    DrawOp fittedTextOp(const ReportElement& element, const QList<DrawOp>& placed);
    bool coversText(const DrawOp& op, const QList<DrawOp>& placed, const QString& other);
    QList<QRectF> inkLines(const DrawOp& op);
    const QFont& fontOf(const ReportElement& element);
    QString textOf(const ReportElement& element) const;
    QString expandFields(const QString& text) const;
    // The element's text with field references expanded and its hook applied.
    QString barcodeText(const ReportElement& element) const;
    DrawOp barcodeOp(const ReportElement& element, const QString& text);

    const Report* m_report = nullptr;
    const Sources* m_sources = nullptr;
    QDate m_date;
    TextMeasure m_measure;
    QHash<const ReportElement*, QFont> m_fonts;
    struct LaidOutText
    {
        QString text;
        QFont font;
        DrawOp op; // in the band, before it is placed on a page
        bool overflows;
        bool checked; // overflows was worked out
    };
    QHash<const ReportElement*, QList<LaidOutText>> m_texts;

    OverflowSink m_overflow;
    const PageSink* m_sink = nullptr;
    DocumentPage m_page;  // the page being laid out
    int m_pageNumber = 1; // its number, from 1
    QRectF m_printable;
    double m_y = 0;          // top of the next band on the current page
    bool m_pageEmpty = true; // no band placed on the current page yet
    int m_rowNumber = 0;
};
