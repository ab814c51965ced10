#pragma once

#include "report/pagecalibration.h"
#include "report/reportpagesetup.h"

#include <QDialog>
#include <QPointF>
#include <QSizeF>

class ApplicationPrinter;
class QDoubleSpinBox;
class QLabel;

// "Калибровка принтера": prints the calibration page on the application's printer (with
// the printer's present calibration, so a second page shows what is left to correct), takes
// what the user measured on it and stores the corrected calibration for that printer.
class CalibrationDialog : public QDialog
{
    Q_OBJECT

public:
    // sheet: the paper the page is printed on (the envelope chosen for printing).
    CalibrationDialog(ApplicationPrinter& printer, const ReportPageSetup& sheet,
                      QWidget* parent = nullptr);

    // The calibration that puts the cross and the scales where they belong, given the one in
    // force when the page was printed and what was measured on it.
    static PageCalibration corrected(const PageCalibration& current, const QPointF& measuredCross,
                                     const QSizeF& measuredScales, const QSizeF& nominalScales);

    PageCalibration result() const;

    void printPage(); // "Напечатать страницу"
    void save();      // "Сохранить": stores result() and closes
    void reset();     // "Сбросить": the printer prints uncorrected again

private:
    QDoubleSpinBox* spin(const QString& name, double value, double minimum, double maximum);
    void showResult();

    ApplicationPrinter& m_printer;
    ReportPageSetup m_sheet;
    QString m_printerName;
    PageCalibration m_current;
    QDoubleSpinBox* m_crossX = nullptr;
    QDoubleSpinBox* m_crossY = nullptr;
    QDoubleSpinBox* m_scaleX = nullptr;
    QDoubleSpinBox* m_scaleY = nullptr;
    QLabel* m_result = nullptr;
};
