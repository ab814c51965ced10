#include "designer/elementrenderer.h"

#include "report/report.h"
#include "report/reportlayouter.h"
#include "report/reportpainter.h"
#include "report/reportrowsource.h"
#include "templates/reporttemplate.h"
#include "templates/templatedatasets.h"
#include "templates/templatereportbuilder.h"

#include <QPainter>

namespace {

// One row whose fields read as their own names.
class SampleRows : public ReportRowSource
{
public:
    void first() override { m_eof = false; }
    bool eof() const override { return m_eof; }
    void next() override { m_eof = true; }
    QVariant value(const QString& field) const override
    {
        return QStringLiteral("[%1]").arg(field);
    }

private:
    bool m_eof = false;
};

} // namespace

QList<DrawOp> ElementRenderer::ops(const TemplateElement& element, const QString& templateFolder)
{
    ReportTemplate single;
    single.page.paper = QStringLiteral("custom");
    single.page.size = QSizeF(4000, 4000);
    single.page.margins = QMarginsF();
    single.dataset = TemplateDatasets::header();
    TemplateElement placed = element;
    placed.rect.moveTopLeft(QPointF(0, 0));
    single.elements.append(placed);
    single.bandHeight = std::max(1.0, placed.rect.height());

    Report report;
    QString error;
    if (!TemplateReportBuilder::build(single, templateFolder, &report, &error)) {
        // A picture file that cannot be read: show the element's box and the reason.
        DrawOp op;
        op.kind = DrawOp::Kind::Text;
        op.rect = placed.rect;
        op.lines = QStringList{error};
        op.font = ReportFont{QStringLiteral("Arial"), 7}.toFont();
        op.lineHeight = 3;
        op.color = Qt::red;
        return {op};
    }
    SampleRows header, myData;
    const ReportLayouter::Sources sources{{TemplateDatasets::header(), &header},
                                          {TemplateDatasets::myData(), &myData}};
    ReportLayouter layouter;
    const ReportDocument document = layouter.layout(report, sources);
    if (document.pages.isEmpty())
        return {};
    return document.pages.first().ops;
}

void ElementRenderer::paint(QPainter& painter, const QList<DrawOp>& ops)
{
    // The engine paints in device pixels with fonts in points; draw at the paint device's
    // resolution and scale back to millimetres, so that texts keep their printed size.
    const double dotsPerMm = painter.device() ? painter.device()->logicalDpiY() / 25.4 : 96 / 25.4;
    painter.save();
    painter.scale(1 / dotsPerMm, 1 / dotsPerMm);
    DocumentPage page;
    page.ops = ops;
    ReportPainter::paintPage(painter, page, dotsPerMm, dotsPerMm);
    painter.restore();
}
