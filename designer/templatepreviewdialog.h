#pragma once

#include "report/reportdocument.h"

#include <QDialog>

#include <functional>

class ApplicationPrinter;
class QLabel;
class QPrintPreviewWidget;
class QPrinter;

// Modal preview of a template laid out over its datasets: maximised, at 100 %, with page
// navigation and zoom; prints to the application's printer and exports to PDF or to one
// PNG picture per page.
class TemplatePreviewDialog : public QDialog
{
    Q_OBJECT

public:
    // Asks for a file to export to; empty cancels. filter is a file dialog filter.
    using FileChooser = std::function<QString(QWidget* parent, const QString& filter)>;

    TemplatePreviewDialog(ApplicationPrinter& printer, ReportDocument document,
                          QWidget* parent = nullptr);

    QPrintPreviewWidget* previewWidget() const { return m_preview; }
    const ReportDocument& document() const { return m_document; }
    void setFileChooser(FileChooser chooser) { m_chooser = std::move(chooser); }

    void print();
    bool exportPdf();
    bool exportPng();

    // Writes the pages as PNG pictures at `dpi`: one page to fileName itself, several to
    // NAME-1.png, NAME-2.png and so on. False with *error in Russian.
    static bool writePng(const ReportDocument& document, const QString& fileName, int dpi,
                         QStringList* written, QString* error);

private:
    void paintRequested(QPrinter* printer);
    void updatePageLabel();
    void showStatus(const QString& text);

    ApplicationPrinter& m_printer;
    ReportDocument m_document;
    QPrintPreviewWidget* m_preview;
    QLabel* m_page;
    QLabel* m_status;
    FileChooser m_chooser;
};
