/*
 * Keeps one calibration per printer in an INI file, in a group under "calibration/". The printer
 * name is percent-encoded so that separators in it cannot split the group. Reading falls back per
 * key to no shift and no stretch when a value is missing or not a number, and to identity when the
 * result is not plausible. Storing replaces the whole group, or leaves none for identity.
 */
#include "printing/printercalibrations.h"

#include <QSettings>
#include <QUrl>

#include <cmath>

namespace {

// Printer names may hold "/" and "\" (network printers), which the settings file would take
// for group separators.
QString groupOf(const QString& printerName)
{
    // The space is excluded from encoding, so a name such as "Office Printer 2" stays readable,
    // while "/" and "\" become %2F and %5C.
    return QStringLiteral("calibration/") +
           QString::fromLatin1(QUrl::toPercentEncoding(printerName, " "));
}

} // namespace

bool PrinterCalibrations::plausible(const PageCalibration& c)
{
    const auto finite = [](double v) { return std::isfinite(v); };
    // Non-finite values are rejected before the range checks.
    if (!finite(c.offsetX) || !finite(c.offsetY) || !finite(c.scaleX) || !finite(c.scaleY))
        return false;
    return std::abs(c.offsetX) <= kMaxOffset && std::abs(c.offsetY) <= kMaxOffset &&
           std::abs(c.scaleX - 1) <= kMaxStretch && std::abs(c.scaleY - 1) <= kMaxStretch;
}

PageCalibration PrinterCalibrations::forPrinter(const QString& printerName) const
{
    // Without a printer name or a settings path, the result is identity and the disk is not read.
    if (printerName.isEmpty() || m_iniFile.isEmpty())
        return {};
    QSettings ini(m_iniFile, QSettings::IniFormat);
    ini.beginGroup(groupOf(printerName));
    const auto number = [&ini](const char* key, double missing) {
        bool ok = false;
        const double value = ini.value(QLatin1String(key)).toDouble(&ok);
        return ok ? value : missing;
    };
    PageCalibration calibration;
    calibration.offsetX = number("offsetX", 0);
    calibration.offsetY = number("offsetY", 0);
    calibration.scaleX = number("scaleX", 1);
    calibration.scaleY = number("scaleY", 1);
    // A single value out of range discards the whole calibration. For example, scaleX 1.2 makes
    // valid offsets fall back to zero as well.
    return plausible(calibration) ? calibration : PageCalibration();
}

bool PrinterCalibrations::store(const QString& printerName, const PageCalibration& calibration,
                                QString* error) const
{
    QSettings ini(m_iniFile, QSettings::IniFormat);
    const QString group = groupOf(printerName);
    // Removing the group first drops any stale keys. Identity leaves no entry at all, which
    // forPrinter reads back as identity through its defaults.
    ini.remove(group);
    if (!calibration.isIdentity()) {
        ini.beginGroup(group);
        ini.setValue(QStringLiteral("offsetX"), calibration.offsetX);
        ini.setValue(QStringLiteral("offsetY"), calibration.offsetY);
        ini.setValue(QStringLiteral("scaleX"), calibration.scaleX);
        ini.setValue(QStringLiteral("scaleY"), calibration.scaleY);
        ini.endGroup();
    }
    // sync writes now, so status() reports whether the file could actually be written.
    ini.sync();
    if (ini.status() == QSettings::NoError)
        return true;
    if (error)
        *error =
            QStringLiteral("Не удалось записать калибровку принтера в файл «%1».").arg(m_iniFile);
    return false;
}
