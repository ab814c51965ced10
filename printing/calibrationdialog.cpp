/*
 * Turns ruler measurements of a printed calibration page into a per-printer correction of where
 * prints land. The printer name and its present correction are fixed when the dialog opens. The
 * page is printed through ApplicationPrinter with that correction applied, so the new one is
 * computed on top of it. Each spin box change recomputes and shows the result. Save checks
 * plausibility and stores the result in the printer's settings file; Reset stores the default and
 * makes it the base for later measurements.
 */
#include "printing/calibrationdialog.h"

#include "platform/prompter.h"
#include "printing/applicationprinter.h"
#include "printing/calibrationpage.h"
#include "printing/printercalibrations.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The Russian locale writes a decimal comma: 1.5 gives "1,50".
QString millimetres(double value)
{
    return QLocale(QLocale::Russian).toString(value, 'f', 2);
}

} // namespace

// The name and the present correction are read once, so Save and Reset store under the printer
// that was current when the dialog opened.
CalibrationDialog::CalibrationDialog(ApplicationPrinter& printer, const ReportPageSetup& sheet,
                                     QWidget* parent)
    : QDialog(parent), m_printer(printer), m_sheet(sheet),
      m_printerName(printer.calibratedPrinter()), m_current(printer.calibration())
{
    setObjectName(QStringLiteral("CalibrationDialog"));
    setWindowTitle(QStringLiteral("Калибровка принтера"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(
        QStringLiteral("Принтер «%1».\n"
                       "1. Напечатайте страницу калибровки на конверте, на котором печатаете.\n"
                       "2. Измерьте линейкой на отпечатке и введите, что получилось.\n"
                       "Страница печатается с действующей поправкой: повторная печать "
                       "покажет, что осталось поправить.\n"
                       "Поправка применяется ко всему, что печатается на этом принтере.")
            .arg(m_printerName),
        this);
    intro->setObjectName(QStringLiteral("labelIntro"));
    layout->addWidget(intro);

    auto* printPage = new QPushButton(QStringLiteral("Напечатать страницу калибровки"), this);
    printPage->setObjectName(QStringLiteral("buttonPrintPage"));
    connect(printPage, &QPushButton::clicked, this, &CalibrationDialog::printPage);
    layout->addWidget(printPage);

    // Every box starts at its nominal value. Untouched boxes therefore give a stretch of 1 and a
    // shift of 0, and the shown result equals the present correction.
    const double cross = CalibrationPage::kCross;
    const double nominalX = CalibrationPage::scaleX(sheet);
    const double nominalY = CalibrationPage::scaleY(sheet);
    auto* form = new QFormLayout;
    m_crossX = spin(QStringLiteral("spinCrossX"), cross, 0, cross * 3);
    m_crossY = spin(QStringLiteral("spinCrossY"), cross, 0, cross * 3);
    // A measured scale is accepted only within 20 % of its nominal length.
    m_scaleX = spin(QStringLiteral("spinScaleX"), nominalX, nominalX * 0.8, nominalX * 1.2);
    m_scaleY = spin(QStringLiteral("spinScaleY"), nominalY, nominalY * 0.8, nominalY * 1.2);
    form->addRow(QStringLiteral("От левого края листа до центра креста, мм:"), m_crossX);
    form->addRow(QStringLiteral("От верхнего края листа до центра креста, мм:"), m_crossY);
    form->addRow(QStringLiteral("Шкала по горизонтали (%1 мм) измерена, мм:").arg(nominalX),
                 m_scaleX);
    form->addRow(QStringLiteral("Шкала по вертикали (%1 мм) измерена, мм:").arg(nominalY),
                 m_scaleY);
    layout->addLayout(form);

    m_result = new QLabel(this);
    m_result->setObjectName(QStringLiteral("labelResult"));
    layout->addWidget(m_result);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* save =
        buttons->addButton(QStringLiteral("Сохранить"), QDialogButtonBox::AcceptRole);
    save->setObjectName(QStringLiteral("buttonSave"));
    QPushButton* reset =
        buttons->addButton(QStringLiteral("Сбросить"), QDialogButtonBox::ResetRole);
    reset->setObjectName(QStringLiteral("buttonReset"));
    QPushButton* close =
        buttons->addButton(QStringLiteral("Закрыть"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("buttonClose"));
    connect(save, &QPushButton::clicked, this, &CalibrationDialog::save);
    connect(reset, &QPushButton::clicked, this, &CalibrationDialog::reset);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Any of the four values changing refreshes the shown correction at once.
    for (QDoubleSpinBox* box : {m_crossX, m_crossY, m_scaleX, m_scaleY})
        connect(box, &QDoubleSpinBox::valueChanged, this, &CalibrationDialog::showResult);
    showResult();
}

QDoubleSpinBox* CalibrationDialog::spin(const QString& name, double value, double minimum,
                                        double maximum)
{
    // One decimal with half-millimetre steps; showResult runs once more when setValue fires
    // valueChanged after the first box exists.
    auto* box = new QDoubleSpinBox(this);
    box->setObjectName(name);
    box->setDecimals(1);
    box->setSingleStep(0.5);
    box->setRange(minimum, maximum);
    box->setValue(value);
    return box;
}

// Example: a nominal 100 mm scale measured as 101 mm gives a stretch of 1.01. A cross 0.5 mm
// beyond 1.01·kCross gives a shift of 0.5. From an offset of 0 and a scale of 1, the new scale is
// 1/1.01 ≈ 0.990099 and the new offset is −0.5/1.01 ≈ −0.50 mm.
PageCalibration CalibrationDialog::corrected(const PageCalibration& current,
                                             const QPointF& measuredCross,
                                             const QSizeF& measuredScales,
                                             const QSizeF& nominalScales)
{
    // The page went through the present calibration and the printer: a point p of the page
    // landed at A + S·p. Undoing that on top of the present correction (o + c·p) gives
    // c' = c / S and o' = o - A·c / S.
    const auto axis = [](double offset, double scale, double measured, double length,
                         double nominal, double* newOffset, double* newScale) {
        // A zero nominal or measured length falls back to a stretch of 1, so the division never
        // uses zero.
        const double stretch = nominal > 0 && length > 0 ? length / nominal : 1;
        // The shift is how far the cross landed from where the stretch alone would put it, which
        // is the printer's own offset A.
        const double shift = measured - stretch * CalibrationPage::kCross;
        *newScale = scale / stretch;
        *newOffset = offset - shift * scale / stretch;
    };
    PageCalibration result;
    axis(current.offsetX, current.scaleX, measuredCross.x(), measuredScales.width(),
         nominalScales.width(), &result.offsetX, &result.scaleX);
    axis(current.offsetY, current.scaleY, measuredCross.y(), measuredScales.height(),
         nominalScales.height(), &result.offsetY, &result.scaleY);
    // Hundredths of a millimetre and millionths of the scale are more than a ruler shows.
    result.offsetX = std::round(result.offsetX * 100) / 100;
    // Offsets keep two decimals and scales keep six, both rounded to nearest.
    result.offsetY = std::round(result.offsetY * 100) / 100;
    result.scaleX = std::round(result.scaleX * 1e6) / 1e6;
    result.scaleY = std::round(result.scaleY * 1e6) / 1e6;
    return result;
}

PageCalibration CalibrationDialog::result() const
{
    // The nominal lengths are recomputed from the sheet, the same values the spin boxes started
    // from.
    return corrected(m_current, QPointF(m_crossX->value(), m_crossY->value()),
                     QSizeF(m_scaleX->value(), m_scaleY->value()),
                     QSizeF(CalibrationPage::scaleX(m_sheet), CalibrationPage::scaleY(m_sheet)));
}

void CalibrationDialog::showResult()
{
    const PageCalibration c = result();
    // Offsets show in Russian format with two decimals; the scales show with four decimals.
    m_result->setText(QStringLiteral("Поправка: сдвиг вправо %1 мм, вниз %2 мм; масштаб по "
                                     "горизонтали %3, по вертикали %4.")
                          .arg(millimetres(c.offsetX), millimetres(c.offsetY))
                          .arg(c.scaleX, 0, 'f', 4)
                          .arg(c.scaleY, 0, 'f', 4));
}

void CalibrationDialog::printPage()
{
    QString error;
    // A cancelled file choice leaves the error empty, so only real print failures are shown.
    if (!m_printer.print(CalibrationPage::document(m_sheet, m_printerName), this, &error) &&
        !error.isEmpty())
        Prompter::instance().error(this, error);
}

void CalibrationDialog::save()
{
    const PageCalibration calibration = result();
    // A correction beyond the PrinterCalibrations limits is refused before anything is stored, and
    // the dialog stays open.
    if (!PrinterCalibrations::plausible(calibration)) {
        Prompter::instance().error(
            this, QStringLiteral("Измеренные значения дают поправку больше допустимой (сдвиг до "
                                 "%1 мм, масштаб до %2 %): проверьте измерения.")
                      .arg(PrinterCalibrations::kMaxOffset)
                      .arg(PrinterCalibrations::kMaxStretch * 100));
        return;
    }
    QString error;
    // A missing settings file, or a failed store that gives no message, both show the same
    // "nowhere to save" text.
    if (!m_printer.calibrations() ||
        !m_printer.calibrations()->store(m_printerName, calibration, &error)) {
        Prompter::instance().error(this, error.isEmpty() ? QStringLiteral("Калибровку негде "
                                                                          "сохранить.")
                                                         : error);
        return;
    }
    accept();
}

void CalibrationDialog::reset()
{
    QString error;
    // Reset stores the default calibration for this printer.
    if (!m_printer.calibrations() ||
        !m_printer.calibrations()->store(m_printerName, PageCalibration(), &error)) {
        Prompter::instance().error(this, error.isEmpty() ? QStringLiteral("Калибровку негде "
                                                                          "сохранить.")
                                                         : error);
        return;
    }
    // Later results build on no correction, matching a page printed after the reset.
    m_current = PageCalibration();
    showResult();
    Prompter::instance().information(
        this, QStringLiteral("Калибровка принтера «%1» сброшена.").arg(m_printerName));
}
