#pragma once

#include "report/reportdocument.h"

#include <QDialog>

class ApplicationPrinter;
class QLabel;
class QPrintPreviewWidget;
class QPrinter;

// Modal preview of a laid-out document: maximised, at 100 %, one page after another; the
// user may print from it to the application's printer.
class ReportPreviewDialog : public QDialog
{
    Q_OBJECT

public:
    ReportPreviewDialog(ApplicationPrinter& printer, ReportDocument document,
                        QWidget* parent = nullptr);

    QPrintPreviewWidget* previewWidget() const { return m_preview; }

    // Shows the preview modally and returns when it is closed.
    static void preview(ApplicationPrinter& printer, ReportDocument document,
                        QWidget* parent = nullptr);

Q_SIGNALS:
    void printed();
    void printFailed(const QString& message);

private:
    void paintRequested(QPrinter* printer);
    void print();

    ApplicationPrinter& m_printer;
    ReportDocument m_document;
    QPrintPreviewWidget* m_preview;
    QLabel* m_status;
};
