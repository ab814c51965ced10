/*
 * Carries out the template commands over one base folder: names and paths come from TemplateList,
 * design loads a template file and runs the designer on it, and show renders a template over the
 * recipients and sender cursors and runs the preview. Both dialogs go through m_runner, which by
 * default calls exec(), so each command returns only after its dialog is closed.
 */
#include "designer/templateoperations.h"

#include "data/tdm.h"
#include "designer/templatedesigner.h"
#include "designer/templatepreviewdialog.h"
#include "platform/prompter.h"
#include "report/reportdocument.h"
#include "templates/templatedatasets.h"
#include "templates/templatefile.h"
#include "templates/templatelist.h"
#include "templates/templaterenderer.h"

#include <QDir>
#include <QFileInfo>

TemplateOperations::TemplateOperations(TDM& tdm, ApplicationPrinter& printer,
                                       const QString& baseFolder)
    : m_tdm(tdm), m_printer(printer), m_baseFolder(baseFolder),
      m_runner([](QDialog& dialog) { return dialog.exec(); })
{}

QStringList TemplateOperations::templateNames() const
{
    return TemplateList::names(m_baseFolder);
}

QString TemplateOperations::templatePath(const QString& name) const
{
    return TemplateList::path(m_baseFolder, name);
}

void TemplateOperations::design(const QString& templatePath, QWidget* parent)
{
    ReportTemplate content;
    QString error;
    // A failed load is reported, but the designer still opens on content as the loader left it; a
    // missing file simply opens an empty template.
    if (TemplateFile::load(templatePath, &content, &error) == TemplateReader::Result::Failed)
        Prompter::instance().error(parent, error);
    TemplateDesigner designer(TemplateDatasets::allFields(), parent);
    // An empty list names the folder itself: the designer starts a new, unnamed template.
    const QFileInfo info(templatePath);
    // A trailing slash or an existing directory means no file name: "base/" opens unnamed, while
    // "base/a.fr3" keeps its path even if the file does not exist yet.
    const bool namesFile = !templatePath.endsWith(QLatin1Char('/')) && !info.isDir();
    // The designer's current chooser is read and captured before it is replaced, so the wrapper
    // calls the earlier one; an empty suggestion becomes the base folder so "Save as" starts
    // there.
    designer.setSaveAsChooser(
        [this, chooser = designer.saveAsChooser()](QWidget* p, const QString& s) {
            return chooser(p, s.isEmpty() ? m_baseFolder : s);
        });
    designer.open(content, namesFile ? templatePath : QString());
    m_runner(designer);
}

void TemplateOperations::designFirst(QWidget* parent)
{
    design(TemplateList::firstPath(m_baseFolder), parent);
}

void TemplateOperations::show(const QString& templatePath, QWidget* parent)
{
    ReportDocument document;
    QString error;
    // Rendering fills the document from the recipients and sender cursors; on failure the error is
    // shown and no preview opens.
    if (TemplateRenderer::render(templatePath, *m_tdm.Klient(), *m_tdm.MyData(), &document,
                                 &error) == TemplateReader::Result::Failed) {
        Prompter::instance().error(parent, error);
        return;
    }
    // The document is moved into the dialog, which keeps it for painting, printing and export.
    TemplatePreviewDialog preview(m_printer, std::move(document), parent);
    m_runner(preview);
}
