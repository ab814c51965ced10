/*
 * Owns one high-resolution QPrinter and sends finished report documents to it without a dialog.
 * With no printer installed at construction it writes PDF and asks for a file on each print
 * through a replaceable chooser. setPdfOutput, usePrinter and setup switch that mode for later
 * prints. Each print applies the document's copies and duplex, then paints with the calibration of
 * the current native printer; PDF output gets none.
 */
#include "printing/applicationprinter.h"

#include "printing/printercalibrations.h"
#include "report/reportdocument.h"
#include "report/reportpainter.h"

#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

ApplicationPrinter::ApplicationPrinter(QObject* parent)
    : QObject(parent), m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    m_printer->setFullPage(true); // layouts place everything from the edge of the sheet
    if (!printerInstalled()) {
        m_printer->setOutputFormat(QPrinter::PdfFormat);
        m_askForPdfFile = true;
    }
    // The default chooser appends ".pdf" when the name lacks it in any case: "list" becomes
    // "list.pdf", while "A.PDF" stays as it is. An empty name is passed on as a cancel.
    m_chooser = [](QWidget* parent) {
        QString name =
            QFileDialog::getSaveFileName(parent, QStringLiteral("Печать в файл PDF"), QString(),
                                         QStringLiteral("Документ PDF (*.pdf)"));
        if (!name.isEmpty() && !name.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
            name += QStringLiteral(".pdf");
        return name;
    };
}

ApplicationPrinter::~ApplicationPrinter() = default;

bool ApplicationPrinter::printerInstalled()
{
    return !QPrinterInfo::availablePrinters().isEmpty();
}

void ApplicationPrinter::setPdfOutput(const QString& fileName)
{
    m_printer->setOutputFormat(QPrinter::PdfFormat);
    m_printer->setOutputFileName(fileName);
    // An empty name means each print asks for a file; a given name is reused by every print.
    m_askForPdfFile = fileName.isEmpty();
}

bool ApplicationPrinter::usePrinter(const QString& printerName)
{
    // An unknown name leaves the printer and the mode unchanged.
    if (!QPrinterInfo::printerInfo(printerName).isNull()) {
        m_printer->setOutputFormat(QPrinter::NativeFormat);
        // A file name left from an earlier PDF output would send the job to that file.
        m_printer->setOutputFileName(QString());
        m_printer->setPrinterName(printerName);
        m_askForPdfFile = false;
        // The printer is switched even when Qt then reports it invalid; the false result only
        // tells the caller.
        return m_printer->isValid();
    }
    return false;
}

void ApplicationPrinter::setCalibrationFile(const QString& iniFile)
{
    m_calibrations = std::make_unique<PrinterCalibrations>(iniFile);
}

QString ApplicationPrinter::calibratedPrinter() const
{
    // PDF output has no printer to calibrate, so calibration() looks up the empty name.
    if (m_printer->outputFormat() != QPrinter::NativeFormat)
        return QString();
    return m_printer->printerName();
}

PageCalibration ApplicationPrinter::calibration() const
{
    // With no settings file every print uses a default-constructed calibration.
    if (!m_calibrations)
        return {};
    return m_calibrations->forPrinter(calibratedPrinter());
}

bool ApplicationPrinter::setup(QWidget* parent)
{
    QPrintDialog dialog(m_printer.get(), parent);
    dialog.setWindowTitle(QStringLiteral("Настройка печати"));
    // Cancelling keeps the printer as it was. On accept, the file prompt stays on only for PDF
    // output without a file.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // A file chosen in the dialog is kept; a real printer needs no file.
    m_askForPdfFile =
        m_printer->outputFormat() == QPrinter::PdfFormat && m_printer->outputFileName().isEmpty();
    return true;
}

bool ApplicationPrinter::print(const ReportDocument& document, QWidget* parent, QString* error)
{
    if (error)
        error->clear();
    if (m_askForPdfFile) {
        const QString fileName = m_chooser(parent);
        // An empty name cancels with *error cleared, which tells the caller it was not a failure.
        if (fileName.isEmpty())
            return false;
        m_printer->setOutputFileName(fileName);
    }
    // These are set on every print, so a document's copies and duplex, and the all-pages range and
    // automatic paper source, override whatever the setup dialog left.
    m_printer->setCopyCount(document.page.copies);
    m_printer->setDuplex(document.page.duplex ? QPrinter::DuplexAuto : QPrinter::DuplexNone);
    m_printer->setPrintRange(QPrinter::AllPages);
    m_printer->setPaperSource(QPrinter::Auto);
    return ReportPainter::paint(document, *m_printer, error, calibration());
}
