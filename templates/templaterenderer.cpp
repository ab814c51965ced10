/*
 * Renders a template file into a laid-out document. TemplateFile loads the template,
 * TemplateReportBuilder turns it into an engine Report, and ReportLayouter lays that report over
 * the sources TemplateDatasets builds from the two cursors. A missing file yields the layout of an
 * empty Report with no sources. A failed load or build returns Failed.
 */
#include "templates/templaterenderer.h"

#include "report/report.h"
#include "report/reportlayouter.h"
#include "templates/reporttemplate.h"
#include "templates/templatedatasets.h"
#include "templates/templatefile.h"
#include "templates/templatereportbuilder.h"

#include <QFileInfo>

TemplateReader::Result TemplateRenderer::render(const QString& templatePath, Cursor& klient,
                                                Cursor& myData, ReportDocument* document,
                                                QString* error)
{
    *document = ReportDocument();
    ReportTemplate loaded;
    const TemplateReader::Result result = TemplateFile::load(templatePath, &loaded, error);
    if (result == TemplateReader::Result::Failed)
        return result;
    Report report;
    if (result == TemplateReader::Result::Missing) {
        // The engine's cleared report: a page and nothing on it, whatever the rows.
        ReportLayouter layouter;
        *document = layouter.layout(report, {});
        return result;
    }
    // Relative picture file names in the template are resolved against the template file's own
    // folder.
    if (!TemplateReportBuilder::build(loaded, QFileInfo(templatePath).absolutePath(), &report,
                                      error))
        return TemplateReader::Result::Failed;
    TemplateDatasets datasets(klient, myData);
    ReportLayouter layouter;
    *document = layouter.layout(report, datasets.sources());
    return result;
}
