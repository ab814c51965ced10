#pragma once

#include "platform/report/report.h"
#include "platform/report/reportdocument.h"
#include "postforms/postformgeometry.h"

#include <QDate>
#include <QObject>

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
    void build(const PostFormPageDef& page, const QList<PostFormElementDef>& elements);

    Report m_report;
    const ReportRowSource* m_recipients = nullptr;
    QDate m_date;
};
