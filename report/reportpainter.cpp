#include "report/reportpainter.h"

#include "platform/outputfile.h"
#include "report/pagebufferreuse.h"
#include "report/pdfreportfile.h"
#include "report/reportdocument.h"
#include "report/shapedlines.h"

#include <QFileInfo>
#include <QPagedPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QSaveFile>

namespace {

class MmToDevice
{
public:
    MmToDevice(double x, double y) : m_x(x), m_y(y) {}
    QRectF operator()(const QRectF& mm) const
    {
        return QRectF(mm.x() * m_x, mm.y() * m_y, mm.width() * m_x, mm.height() * m_y);
    }
    double y(double mm) const { return mm * m_y; }
    double x(double mm) const { return mm * m_x; }

private:
    double m_x, m_y;
};

// The PDF writer writes the whole graphics state again after every restore and at every change
// of pen: on a ruled form that cost more than the drawing itself. So each operation sets the
// pen and brush it draws with and leaves them there, and only clips are saved and restored.
void fillBox(QPainter& painter, const QRectF& box, const QColor& color)
{
    if (painter.paintEngine()->isExtended()) {
        painter.fillRect(box, color); // no state is written anew there
        return;
    }
    // What fillRect does on such a device, less putting the pen and brush back.
    painter.setPen(Qt::NoPen);
    if (painter.brush().style() != Qt::SolidPattern || painter.brush().color() != color)
        painter.setBrush(color);
    painter.drawRect(box);
}

void paintText(QPainter& painter, const DrawOp& op, const MmToDevice& toDevice, ShapedLines& shaped)
{
    const QRectF box = toDevice(op.rect);
    if (op.background.isValid())
        fillBox(painter, box, op.background);
    // Font and pen are set by every operation that draws with them: they may stay.
    painter.setFont(op.font);
    painter.setPen(op.color);
    const double lineHeight = toDevice.y(op.lineHeight);
    const Qt::Alignment horizontal = op.alignment & Qt::AlignHorizontal_Mask;
    const auto lineBox = [&](int i) {
        return QRectF(box.left(), box.top() + i * lineHeight, box.width(), lineHeight);
    };
    // A clip costs the PDF writer a save, a restore and the whole state written anew; a text
    // whose ink lies inside its box, as most labels of a form do, needs none.
    bool inside = true;
    for (int i = 0; i < op.lines.size() && inside; ++i)
        inside = shaped.inkInside(painter, lineBox(i), horizontal, op.lines[i], box);
    if (!inside) {
        painter.save();
        painter.setClipRect(box);
    }
    for (int i = 0; i < op.lines.size(); ++i)
        shaped.draw(painter, lineBox(i), horizontal, op.lines[i]);
    if (!inside)
        painter.restore();
}

void paintRectangle(QPainter& painter, const DrawOp& op, const MmToDevice& toDevice)
{
    const QRectF box = toDevice(op.rect);
    if (op.fill.isValid())
        fillBox(painter, box, op.fill);
    if (op.penWidth <= 0)
        return;
    const double pen = toDevice.x(op.penWidth);
    // The outline lies inside the box; a box thinner than two pens is all outline.
    if (box.width() <= 2 * pen || box.height() <= 2 * pen) {
        fillBox(painter, box, op.penColor);
        return;
    }
    QPen outline(op.penColor, pen);
    outline.setJoinStyle(Qt::MiterJoin);
    painter.setPen(outline);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box.adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2));
}

void paintLine(QPainter& painter, const DrawOp& op, const MmToDevice& toDevice)
{
    if (op.penWidth <= 0)
        return;
    const QRectF box = toDevice(op.rect);
    QPen pen(op.penColor, toDevice.x(op.penWidth));
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    if (op.rising)
        painter.drawLine(box.bottomLeft(), box.topRight());
    else
        painter.drawLine(box.topLeft(), box.bottomRight());
}

void paintBarcode(QPainter& painter, const DrawOp& op, const MmToDevice& toDevice,
                  ShapedLines& shaped)
{
    for (const QRectF& bar : op.bars)
        fillBox(painter, toDevice(bar), op.color);
    if (op.lines.isEmpty())
        return;
    const QRectF box = toDevice(op.rect);
    const double lineHeight = toDevice.y(op.lineHeight);
    painter.setFont(op.font);
    painter.setPen(op.color);
    shaped.draw(painter, QRectF(box.left(), box.bottom() - lineHeight, box.width(), lineHeight),
                Qt::AlignHCenter, op.lines.first());
}

void paintPicture(QPainter& painter, const DrawOp& op, const MmToDevice& toDevice)
{
    painter.save();
    painter.setClipRect(toDevice(op.rect));
    painter.drawImage(toDevice(op.pictureRect), op.picture);
    painter.restore();
}

void paintOps(QPainter& painter, const DocumentPage& page, double dotsPerMmX, double dotsPerMmY,
              const PageCalibration& calibration, ShapedLines& shaped)
{
    if (!calibration.isIdentity()) {
        // One transform for the whole page: every operation, clips included, moves with it.
        painter.save();
        painter.setTransform(calibration.transform(dotsPerMmX, dotsPerMmY), true);
        paintOps(painter, page, dotsPerMmX, dotsPerMmY, {}, shaped);
        painter.restore();
        return;
    }
    const MmToDevice toDevice(dotsPerMmX, dotsPerMmY);
    for (const DrawOp& op : page.ops) {
        switch (op.kind) {
        case DrawOp::Kind::Text:
            paintText(painter, op, toDevice, shaped);
            break;
        case DrawOp::Kind::Rectangle:
            paintRectangle(painter, op, toDevice);
            break;
        case DrawOp::Kind::Picture:
            paintPicture(painter, op, toDevice);
            break;
        case DrawOp::Kind::Line:
            paintLine(painter, op, toDevice);
            break;
        case DrawOp::Kind::Barcode:
            paintBarcode(painter, op, toDevice, shaped);
            break;
        }
    }
}

} // namespace

void ReportPainter::paintPage(QPainter& painter, const DocumentPage& page, double dotsPerMmX,
                              double dotsPerMmY, const PageCalibration& calibration)
{
    ShapedLines shaped;
    // Painting leaves its pen and brush behind; the caller's painter gets its own back.
    painter.save();
    paintOps(painter, page, dotsPerMmX, dotsPerMmY, calibration, shaped);
    painter.restore();
}

bool ReportPainter::paint(const ReportDocument& document, QPagedPaintDevice& device, QString* error,
                          const PageCalibration& calibration)
{
    return paint(
        document.page,
        [&document](const PageSink& sink) {
            for (const DocumentPage& page : document.pages)
                sink(DocumentPage(page));
        },
        device, error, calibration);
}

bool ReportPainter::paint(const ReportPageSetup& page, const PageProducer& produce,
                          QPagedPaintDevice& device, QString* error,
                          const PageCalibration& calibration)
{
    device.setPageLayout(page.pageLayout());
    const PageBufferReuse reuse; // declared before the painter: it outlives the last page
    QPainter painter;
    if (!painter.begin(&device)) {
        if (error)
            *error = QStringLiteral("Не удалось начать печать: устройство вывода недоступно.");
        return false;
    }
    const double dotsPerMmX = device.logicalDpiX() / 25.4;
    const double dotsPerMmY = device.logicalDpiY() / 25.4;
    // The lines shaped on one page serve every later page of the run.
    ShapedLines shaped;
    bool first = true;
    produce([&](DocumentPage&& next) {
        if (!first)
            device.newPage();
        first = false;
        paintOps(painter, next, dotsPerMmX, dotsPerMmY, calibration, shaped);
    });
    return painter.end();
}

bool ReportPainter::writePdf(const ReportDocument& document, const QString& fileName,
                             QString* error)
{
    return writePdf(
        document.page,
        [&document](const PageSink& sink) {
            for (const DocumentPage& page : document.pages)
                sink(DocumentPage(page));
        },
        fileName, error);
}

bool ReportPainter::writePdf(const ReportPageSetup& page, const PageProducer& produce,
                             const QString& fileName, QString* error)
{
    if (!OutputFile::checkTarget(fileName, error))
        return false;
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("Не удалось создать файл «%1»: %2.")
                         .arg(QFileInfo(fileName).absoluteFilePath(), file.errorString());
        return false;
    }
    // Pages are written as they are laid out; an exception from the producer unwinds
    // through here and the unfinished file is dropped by QSaveFile, never committed.
    PdfReportFile pdf(&file, page);
    produce([&pdf](DocumentPage&& next) { pdf.addPage(next); });
    QString failure;
    if (!pdf.finish(&failure)) {
        if (error) {
            *error = file.error() != QFileDevice::NoError
                         ? QStringLiteral("Не удалось записать файл «%1»: %2.")
                               .arg(QFileInfo(fileName).absoluteFilePath(), file.errorString())
                         : failure;
        }
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (error)
            *error = QStringLiteral("Не удалось записать файл «%1»: %2.")
                         .arg(QFileInfo(fileName).absoluteFilePath(), file.errorString());
        return false;
    }
    return true;
}
