/*
 * Shows a laid-out document in a modal preview and prints it through the application printer. The
 * dialog keeps its own copy of the document. The preview widget asks for pages through
 * paintRequested and renders on the application printer's QPrinter, so it follows that printer's
 * page setup. Print results are emitted as signals, and a failure message stays in a status line
 * under the preview until the next successful print.
 */
#include "printing/reportpreviewdialog.h"

#include "printing/applicationprinter.h"
#include "report/reportpainter.h"

#include <QLabel>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolBar>
#include <QVBoxLayout>

ReportPreviewDialog::ReportPreviewDialog(ApplicationPrinter& printer, ReportDocument document,
                                         QWidget* parent)
    : QDialog(parent), m_printer(printer), m_document(std::move(document)),
      m_preview(new QPrintPreviewWidget(&printer.printer(), this)), m_status(new QLabel(this))
{
    setWindowTitle(QStringLiteral("Предварительный просмотр"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setWindowState(Qt::WindowMaximized);

    auto* toolBar = new QToolBar(this);
    QAction* printAction = toolBar->addAction(QStringLiteral("Печать"));
    printAction->setObjectName(QStringLiteral("printAction"));
    QAction* closeAction = toolBar->addAction(QStringLiteral("Закрыть"));
    closeAction->setObjectName(QStringLiteral("closeAction"));
    connect(printAction, &QAction::triggered, this, &ReportPreviewDialog::print);
    connect(closeAction, &QAction::triggered, this, &QDialog::accept);

    m_preview->setObjectName(QStringLiteral("preview"));
    m_preview->setViewMode(QPrintPreviewWidget::SinglePageView);
    m_preview->setZoomMode(QPrintPreviewWidget::CustomZoom);
    // CustomZoom at factor 1.0 holds 100 %; the fit modes would rescale the page to the window.
    m_preview->setZoomFactor(1.0);
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this,
            &ReportPreviewDialog::paintRequested);

    m_status->setObjectName(QStringLiteral("status"));
    m_status->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(toolBar);
    layout->addWidget(m_preview, 1);
    layout->addWidget(m_status);
}

void ReportPreviewDialog::preview(ApplicationPrinter& printer, ReportDocument document,
                                  QWidget* parent)
{
    ReportPreviewDialog dialog(printer, std::move(document), parent);
    dialog.exec();
}

// The widget calls this whenever it needs pages, passing its own printer. Painting errors are
// collected here but neither shown nor signalled.
void ReportPreviewDialog::paintRequested(QPrinter* printer)
{
    QString error;
    ReportPainter::paint(m_document, *printer, &error);
}

void ReportPreviewDialog::print()
{
    QString error;
    // A failure that comes with an empty message changes nothing on screen and emits nothing.
    if (m_printer.print(m_document, this, &error)) {
        m_status->hide();
        Q_EMIT printed();
    } else if (!error.isEmpty()) {
        m_status->setText(error);
        m_status->show();
        Q_EMIT printFailed(error);
    }
}
