#pragma once

#include <QObject>

#include <functional>
#include <memory>

class PrinterCalibrations;
class QPrinter;
class QWidget;
struct PageCalibration;
struct ReportDocument;

// The one printer the program owns. Prints go to it at once, without a dialog; the printer
// setup dialog changes it for the rest of the run. With no printer installed, each print
// asks for a PDF file to write instead.
class ApplicationPrinter : public QObject
{
    Q_OBJECT

public:
    // Asks for the PDF file name; an empty result cancels the print.
    using PdfFileChooser = std::function<QString(QWidget* parent)>;

    explicit ApplicationPrinter(QObject* parent = nullptr);
    ~ApplicationPrinter() override;

    QPrinter& printer() { return *m_printer; }

    static bool printerInstalled();

    // From now on prints write this PDF file (tests, scripted runs); with an empty name each
    // print asks for a file, as when no printer is installed.
    void setPdfOutput(const QString& fileName);
    void setPdfFileChooser(PdfFileChooser chooser) { m_chooser = std::move(chooser); }
    // From now on prints go to this installed printer; false when there is no such printer.
    bool usePrinter(const QString& printerName);

    // Per-printer corrections of where the print lands, from this settings file; every
    // print on a calibrated printer is corrected (a PDF file never is).
    void setCalibrationFile(const QString& iniFile);
    // Null when no settings file is set.
    const PrinterCalibrations* calibrations() const { return m_calibrations.get(); }
    // The printer whose calibration applies; empty when printing to a PDF file.
    QString calibratedPrinter() const;
    PageCalibration calibration() const;

    // The system's printer setup dialog; false when the user cancelled it.
    bool setup(QWidget* parent);

    // True when printed; false with *error empty when the user cancelled the file choice.
    bool print(const ReportDocument& document, QWidget* parent, QString* error);

private:
    std::unique_ptr<QPrinter> m_printer;
    bool m_askForPdfFile = false;
    PdfFileChooser m_chooser;
    std::unique_ptr<PrinterCalibrations> m_calibrations;
};
