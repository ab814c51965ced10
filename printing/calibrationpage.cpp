/*
 * Builds the calibration sheet as a one-band report. The sheet has a cross kCross mm from the left
 * and top edges, millimetre ticks running right and down from it, numbers every ten, and a caption
 * that states the distances to measure. scaleX and scaleY compute the scale lengths that the
 * drawing loops use. They are public, so the same nominal lengths are available outside this file.
 * The page is laid out with zero margins, so every element's coordinates count from the sheet's
 * edge.
 */
#include "printing/calibrationpage.h"

#include "report/report.h"
#include "report/reportlayouter.h"

#include <cmath>

namespace {

// Line width of the cross and of every tick.
constexpr double kPen = 0.2; // mm

// The scale fits in whole centimetres between the cross and a kCross-wide strip at the far edge.
// For example, a 229 mm width gives floor((229 - 40) / 10) * 10 = 180 mm. A sheet narrower than 2
// * kCross gives 0 rather than a negative length.
double wholeCentimetres(double extent)
{
    return std::max(0.0, std::floor((extent - 2 * CalibrationPage::kCross) / 10) * 10);
}

ReportElement line(const QString& name, const QRectF& rect)
{
    ReportElement element;
    element.name = name;
    element.kind = ReportElement::Kind::Line;
    element.rect = rect;
    element.penWidth = kPen;
    element.penColor = Qt::black;
    return element;
}

ReportElement label(const QString& name, const QRectF& rect, const QString& text, double points,
                    Qt::Alignment alignment = Qt::AlignLeft)
{
    ReportElement element;
    element.name = name;
    element.kind = ReportElement::Kind::StaticText;
    element.rect = rect;
    element.text = text;
    element.font.points = points;
    element.alignment = alignment;
    return element;
}

// Tick lengths: every millimetre, every five, every ten.
double tickLength(int mm)
{
    // Ticks are 4 mm long at each ten, 2.5 mm at each five and 1.5 mm otherwise. Millimetre 0
    // counts as a ten, so each scale starts with a long tick at the cross.
    return mm % 10 == 0 ? 4 : mm % 5 == 0 ? 2.5 : 1.5;
}

} // namespace

double CalibrationPage::scaleX(const ReportPageSetup& sheet)
{
    return wholeCentimetres(sheet.size.width());
}

double CalibrationPage::scaleY(const ReportPageSetup& sheet)
{
    return wholeCentimetres(sheet.size.height());
}

ReportDocument CalibrationPage::document(const ReportPageSetup& sheet, const QString& printerName)
{
    Report report(QStringLiteral("calibration"));
    report.page() = sheet;
    // Margins are cleared so element rects are sheet coordinates. One copy and simplex keep the
    // calibration to a single printed sheet.
    report.page().margins = QMarginsF(); // everything is placed from the edge of the sheet
    report.page().copies = 1;
    report.page().duplex = false;
    // A single Title band as tall as the sheet holds every element, so nothing flows onto a second
    // page.
    QList<ReportElement>& elements =
        report.addBand(ReportBand::Type::Title, sheet.size.height()).elements;

    const double c = kCross;
    // Each arm is 16 mm long and centred on (c, c). A rect of zero height draws a horizontal line,
    // and one of zero width draws a vertical line.
    elements.append(line(QStringLiteral("crossH"), QRectF(c - 8, c, 16, 0)));
    elements.append(line(QStringLiteral("crossV"), QRectF(c, c - 8, 0, 16)));
    // The cast loses nothing, because the lengths are whole multiples of ten.
    const int lengthX = int(scaleX(sheet));
    const int lengthY = int(scaleY(sheet));
    for (int mm = 0; mm <= lengthX; ++mm) {
        elements.append(
            line(QStringLiteral("tickX%1").arg(mm), QRectF(c + mm, c, 0, tickLength(mm))));
        // Numbers start at 10, so 0 is not printed over the cross. The 10 mm wide box starts at mm
        // - 5, which centres the number on its tick, and it sits just below the 4 mm tick.
        if (mm % 10 == 0 && mm > 0)
            elements.append(label(QStringLiteral("labelX%1").arg(mm),
                                  QRectF(c + mm - 5, c + 4.5, 10, 3), QString::number(mm), 6,
                                  Qt::AlignHCenter));
    }
    for (int mm = 0; mm <= lengthY; ++mm) {
        elements.append(
            line(QStringLiteral("tickY%1").arg(mm), QRectF(c, c + mm, tickLength(mm), 0)));
        // Vertical numbers sit right of the ticks, in a 3 mm tall box that starts 1.5 mm above the
        // tick, so they are centred on it.
        if (mm % 10 == 0 && mm > 0)
            elements.append(label(QStringLiteral("labelY%1").arg(mm),
                                  QRectF(c + 4.5, c + mm - 1.5, 10, 3), QString::number(mm), 6));
    }
    // The caption starts 16 mm right of the cross, clear of its arm. Its width leaves about 30 mm
    // to the right edge but never drops below 40 mm.
    const double textWidth = std::max(40.0, sheet.size.width() - c - 30);
    elements.append(label(
        QStringLiteral("caption"), QRectF(c + 16, c + 12, textWidth, 30),
        QStringLiteral("Калибровка принтера «%1». Измерьте расстояние от левого и от верхнего "
                       "края листа до центра креста (должно быть %2 мм) и длину каждой шкалы "
                       "от креста до последней отметки (%3 мм по горизонтали, %4 мм по "
                       "вертикали). Введите измеренное в окне «Калибровка принтера».")
            .arg(printerName)
            .arg(c)
            .arg(lengthX)
            .arg(lengthY),
        8));
    // The report holds only lines and static text, so it is laid out with an empty second
    // argument.
    return ReportLayouter().layout(report, {});
}
