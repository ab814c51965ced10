#pragma once

#include "postforms/postformgeometry.h"
#include "report/fitproblems.h"
#include "report/report.h"
#include "report/reportdocument.h"
#include "report/reportlayouter.h"

#include <QDate>
#include <QObject>

#include <optional>

class ApplicationPrinter;
class Cursor;
class QWidget;
class ReportRowSource;

// One postal-form report over the recipients ("Klient", its rows in their order pass the
// filter in force) and the current sender ("MyData"). The report windows derive from it;
// they are created once and never shown, they only carry their report.
class PostFormReport : public QObject
{
    Q_OBJECT

public:
    Report& report() { return m_report; }
    const Report& report() const { return m_report; }

    // One detail band per recipient row, from the first, in the rows' order; the sender is
    // read at its current row; date is the print date.
    ReportDocument document(ReportRowSource& recipients, ReportRowSource& sender,
                            const QDate& date = QDate::currentDate());
    // The same over the shared cursors; the recipient cursor is back on the row that was
    // current before.
    ReportDocument document(Cursor& klient, Cursor& myData);

    // Whose names and addresses do not fit their boxes, laid out exactly as it prints. The
    // recipient cursor is back on the row that was current before.
    FitProblems checkFit(ReportRowSource& recipients, ReportRowSource& sender);
    FitProblems checkFit(Cursor& klient, Cursor& myData);
    // Writes the report straight to a PDF file, page by page, as ReportPainter::writePdf()
    // does. With problems, the texts that do not fit are gathered as checkFit() finds them,
    // in the same pass; *problems is set once every page has been laid out and stays unset
    // when the file could not even be started.
    bool writePdf(Cursor& klient, Cursor& myData, const QString& fileName, QString* error,
                  std::optional<FitProblems>* problems = nullptr);
    // The same over any rows, such as a batch run's stream of marked recipients.
    bool writePdf(ReportRowSource& recipients, ReportRowSource& sender, const QString& fileName,
                  QString* error, std::optional<FitProblems>* problems = nullptr);
    // From now on texts that do not fit print smaller, down to 70 % of their size, before
    // they are cut off as usual. Off at the start.
    void setShrinkToFit(bool on);

    // Straight to the application's printer, without a dialog. False with *error set when
    // the printer failed, with *error empty when the user cancelled the choice of a PDF file.
    bool print(Cursor& klient, Cursor& myData, ApplicationPrinter& printer, QWidget* parent,
               QString* error);

protected:
    PostFormReport(const QString& reportName, const PostFormPageDef& page,
                   const QList<PostFormElementDef>& elements, QObject* parent);

    // The recipient row being laid out, for the print hooks; nullptr outside a layout.
    const ReportRowSource* recipientRow() const { return m_recipients; }
    QDate printDate() const { return m_date; }

private:
    struct FitTarget
    {
        bool sender;
        QString what;
    };

    void build(const PostFormPageDef& page, const QList<PostFormElementDef>& elements);
    void layOut(ReportRowSource& recipients, ReportRowSource& sender, const QDate& date,
                const ReportLayouter::PageSink& sink, const ReportLayouter::OverflowSink& overflow);
    ReportLayouter::OverflowSink overflowSink(const ReportRowSource& recipients,
                                              const ReportRowSource& sender,
                                              FitProblems& problems) const;

    Report m_report;
    QHash<QString, FitTarget> m_fitTargets; // the checked texts, by element
    const ReportRowSource* m_recipients = nullptr;
    QDate m_date;
};
