#pragma once

#include "report/pagecalibration.h"

#include <QString>

// The calibration of each printer, by its name, kept in the program's settings file
// (system/marvento.ini, section [calibration]). A printer without one prints uncorrected.
class PrinterCalibrations
{
public:
    explicit PrinterCalibrations(const QString& iniFile) : m_iniFile(iniFile) {}

    const QString& iniFile() const { return m_iniFile; }

    // Identity when the printer has none, or when the stored values are out of range
    // (a hand-edited file must not shrink or push the print off the sheet).
    PageCalibration forPrinter(const QString& printerName) const;
    // Identity removes the printer's entry. False with *error in Russian when the file
    // cannot be written.
    bool store(const QString& printerName, const PageCalibration& calibration,
               QString* error) const;

    // Offsets within ±kMaxOffset mm, scales within 1 ± kMaxStretch.
    static bool plausible(const PageCalibration& calibration);
    static constexpr double kMaxOffset = 30;
    static constexpr double kMaxStretch = 0.1;

private:
    QString m_iniFile;
};
