/*
 * Shows a rendered ReportDocument in a QPrintPreviewWidget bound to the application's printer,
 * with a toolbar built through one helper lambda. The widget asks for drawing through
 * paintRequested, which hands the document to ReportPainter, and previewChanged keeps the page
 * label in step. Print goes to ApplicationPrinter; the exports ask m_chooser for a file name, add
 * a default suffix, write a PDF through ReportPainter or PNGs through writePng, and report in the
 * status label, which stays hidden while empty. m_chooser defaults to a save file dialog and can
 * be replaced through setFileChooser.
 */
#include "designer/templatepreviewdialog.h"

#include "platform/outputfile.h"
#include "platform/prompter.h"
#include "printing/applicationprinter.h"
#include "report/reportpainter.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QSaveFile>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>

TemplatePreviewDialog::TemplatePreviewDialog(ApplicationPrinter& printer, ReportDocument document,
                                             QWidget* parent)
    : QDialog(parent), m_printer(printer), m_document(std::move(document)),
      m_preview(new QPrintPreviewWidget(&printer.printer(), this)), m_page(new QLabel(this)),
      m_status(new QLabel(this))
{
    setObjectName(QStringLiteral("TemplatePreviewDialog"));
    setWindowTitle(QStringLiteral("Предварительный просмотр"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setWindowState(Qt::WindowMaximized);

    auto* bar = new QToolBar(this);
    // Creates a toolbar action with an object name, sets the shortcut only when one is given, and
    // connects triggered to the slot; slot is auto so each call can pass its own lambda.
    auto add = [&](const QString& text, const char* name, const QKeySequence& key, auto slot) {
        QAction* action = bar->addAction(text);
        action->setObjectName(QLatin1String(name));
        if (!key.isEmpty())
            action->setShortcut(key);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    add(QStringLiteral("Печать"), "printAction", QKeySequence::Print, [this] { print(); });
    add(QStringLiteral("PDF…"), "exportPdf", QKeySequence(), [this] { exportPdf(); });
    add(QStringLiteral("PNG…"), "exportPng", QKeySequence(), [this] { exportPng(); });
    bar->addSeparator();
    add(QStringLiteral("|◀"), "firstPage", QKeySequence(Qt::Key_Home),
        [this] { m_preview->setCurrentPage(1); });
    add(QStringLiteral("◀"), "previousPage", QKeySequence(Qt::Key_PageUp),
        [this] { m_preview->setCurrentPage(m_preview->currentPage() - 1); });
    m_page->setObjectName(QStringLiteral("pageLabel"));
    bar->addWidget(m_page);
    add(QStringLiteral("▶"), "nextPage", QKeySequence(Qt::Key_PageDown),
        [this] { m_preview->setCurrentPage(m_preview->currentPage() + 1); });
    add(QStringLiteral("▶|"), "lastPage", QKeySequence(Qt::Key_End),
        [this] { m_preview->setCurrentPage(m_preview->pageCount()); });
    bar->addSeparator();
    add(QStringLiteral("Мельче"), "zoomOut", QKeySequence::ZoomOut,
        [this] { m_preview->zoomOut(); });
    // Returns to the same custom mode and 1.0 factor that the dialog starts with below.
    add(QStringLiteral("100 %"), "zoom100", QKeySequence(Qt::CTRL | Qt::Key_0), [this] {
        m_preview->setZoomMode(QPrintPreviewWidget::CustomZoom);
        m_preview->setZoomFactor(1.0);
    });
    add(QStringLiteral("Крупнее"), "zoomIn", QKeySequence::ZoomIn, [this] { m_preview->zoomIn(); });
    add(QStringLiteral("По ширине"), "fitWidth", QKeySequence(),
        [this] { m_preview->fitToWidth(); });
    add(QStringLiteral("Страница целиком"), "fitPage", QKeySequence(),
        [this] { m_preview->fitInView(); });
    bar->addSeparator();
    add(QStringLiteral("Закрыть"), "closeAction", QKeySequence(), [this] { accept(); });

    m_preview->setObjectName(QStringLiteral("preview"));
    // One page at a time at 100 % until the user zooms or fits.
    m_preview->setViewMode(QPrintPreviewWidget::SinglePageView);
    m_preview->setZoomMode(QPrintPreviewWidget::CustomZoom);
    m_preview->setZoomFactor(1.0);
    // The widget calls paintRequested whenever it needs to lay the pages out again, so the
    // document is painted anew on each request.
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this,
            &TemplatePreviewDialog::paintRequested);
    connect(m_preview, &QPrintPreviewWidget::previewChanged, this,
            &TemplatePreviewDialog::updatePageLabel);

    m_status->setObjectName(QStringLiteral("status"));
    m_status->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(m_preview, 1);
    layout->addWidget(m_status);

    // The default chooser opens a save dialog with a fixed title, no start folder and the filter
    // the caller passes.
    m_chooser = [](QWidget* parent, const QString& filter) {
        return QFileDialog::getSaveFileName(parent, QStringLiteral("Сохранить как"), QString(),
                                            filter);
    };
    // Sets the label before the widget's first previewChanged so it is never blank.
    updatePageLabel();
}

void TemplatePreviewDialog::paintRequested(QPrinter* printer)
{
    QString error;
    ReportPainter::paint(m_document, *printer, &error);
}

void TemplatePreviewDialog::updatePageLabel()
{
    // The page is clamped to at least 1 so the label never reads page 0; the total is counted from
    // the document's pages, not from the widget.
    m_page->setText(QStringLiteral(" Страница %1 из %2 ")
                        .arg(std::max(1, m_preview->currentPage()))
                        .arg(m_document.pages.size()));
}

void TemplatePreviewDialog::showStatus(const QString& text)
{
    m_status->setText(text);
    // An empty text hides the label so it takes no room under the preview.
    m_status->setVisible(!text.isEmpty());
}

void TemplatePreviewDialog::print()
{
    QString error;
    // Success clears any earlier export message; a failure with an empty error text shows nothing.
    if (m_printer.print(m_document, this, &error))
        showStatus(QString());
    else if (!error.isEmpty())
        Prompter::instance().error(this, error);
}

bool TemplatePreviewDialog::exportPdf()
{
    QString fileName = m_chooser(this, QStringLiteral("PDF (*.pdf)"));
    if (fileName.isEmpty())
        return false;
    // Only a name with no suffix gets ".pdf": "report" becomes "report.pdf", while "report.v2" has
    // the suffix "v2" and stays as it is.
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += QStringLiteral(".pdf");
    QString error;
    if (!ReportPainter::writePdf(m_document, fileName, &error)) {
        Prompter::instance().error(this, error);
        return false;
    }
    showStatus(QStringLiteral("Записан файл «%1».").arg(QDir::toNativeSeparators(fileName)));
    return true;
}

bool TemplatePreviewDialog::exportPng()
{
    QString fileName = m_chooser(this, QStringLiteral("PNG (*.png)"));
    if (fileName.isEmpty())
        return false;
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += QStringLiteral(".png");
    QString error;
    QStringList written;
    // Pictures are written at 150 dpi.
    if (!writePng(m_document, fileName, 150, &written, &error)) {
        Prompter::instance().error(this, error);
        return false;
    }
    showStatus(QStringLiteral("Записано рисунков: %1.").arg(written.size()));
    return true;
}

bool TemplatePreviewDialog::writePng(const ReportDocument& document, const QString& fileName,
                                     int dpi, QStringList* written, QString* error)
{
    const QFileInfo info(fileName);
    // The page size is multiplied by dots per millimetre: at 150 dpi that is about 5.906, so a 210
    // × 297 mm page gives ceil(1240.16) × ceil(1753.94) = 1241 × 1754 pixels.
    const double dotsPerMm = dpi / 25.4;
    const QSize pixels(int(std::ceil(document.page.size.width() * dotsPerMm)),
                       int(std::ceil(document.page.size.height() * dotsPerMm)));
    for (qsizetype i = 0; i < document.pages.size(); ++i) {
        // One page keeps fileName; several go beside it with the page number after the base name:
        // "out.png" with 3 pages gives "out-1.png" to "out-3.png", and "a.b.png" gives
        // "a.b-1.png". A name without a suffix gets "png".
        const QString name =
            document.pages.size() == 1
                ? fileName
                : info.dir().filePath(
                      QStringLiteral("%1-%2.%3")
                          .arg(info.completeBaseName())
                          .arg(i + 1)
                          .arg(info.suffix().isEmpty() ? QStringLiteral("png") : info.suffix()));
        // Each target is checked before its page is drawn; a failure stops the loop with the error
        // set, and pages already written stay on disk.
        if (!OutputFile::checkTarget(name, error))
            return false;
        QImage image(pixels, QImage::Format_RGB32);
        // About 5.906 × 1000 gives 5905 dots per metre, so the picture records its 150 dpi.
        image.setDotsPerMeterX(int(dotsPerMm * 1000));
        image.setDotsPerMeterY(int(dotsPerMm * 1000));
        // The image is filled white first; Format_RGB32 does not start with defined pixels.
        image.fill(Qt::white);
        {
            // The painter lives in its own scope so painting ends before the image is saved.
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            ReportPainter::paintPage(painter, document.pages[i], dotsPerMm, dotsPerMm);
        }
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
        // write leaves an existing file untouched.
        QSaveFile file(name);
        if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) {
            if (error)
                *error = QStringLiteral("Не удалось записать файл «%1»: %2.")
                             .arg(QDir::toNativeSeparators(QFileInfo(name).absoluteFilePath()),
                                  file.errorString());
            return false;
        }
        // Only names whose file was committed are added, so the count shown in the status matches
        // the files written.
        if (written)
            written->append(name);
    }
    return true;
}
