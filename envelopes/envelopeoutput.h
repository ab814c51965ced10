#pragma once

#include "envelopes/envelopechoice.h"
#include "envelopes/envelopetype.h"
#include "printing/fitcheckdialog.h"

#include <QString>

#include <array>
#include <memory>

class ApplicationPrinter;
class EnvelopeLayout;
class QWidget;
class TDM;
class TemplateEnvelopes;

// Envelopes for the recipients in view, with the current sender, as the user chose them:
// one of the four fixed layouts (prepared with the hide options and the logo right before
// use) or, for "FR", the designer template named in the dialog's list. Owns the layouts for
// the whole run.
class EnvelopeOutput
{
public:
    enum class Outcome
    {
        Printed,
        Cancelled, // the user cancelled the choice of a PDF file
        Failed
    };

    EnvelopeOutput(TDM& dm, ApplicationPrinter& printer, const QString& baseFolder);
    ~EnvelopeOutput();

    void setTemplates(TemplateEnvelopes* templates) { m_templates = templates; }
    TemplateEnvelopes* templates() const { return m_templates; }
    ApplicationPrinter& printer() const { return m_printer; }
    QString baseFolder() const { return m_baseFolder; }
    EnvelopeLayout& layout(EnvelopeType type) const { return *m_layouts[int(type)]; }

    // The template file of the list's text (a path naming no file when the text is empty).
    QString templatePath(const QString& templateName) const;

    // Opens the preview (the template preview for "FR"). False with *error when the layout
    // could not be prepared (a logo that cannot be read); nothing is shown then.
    bool preview(const EnvelopeChoice& choice, const QString& templateName, QWidget* parent,
                 QString* error);
    // Prints to the application's printer at once; for "FR" shows the template preview,
    // from which the user prints, and counts as printed when it is closed.
    Outcome print(const EnvelopeChoice& choice, const QString& templateName, QWidget* parent,
                  QString* error);
    // Before printing: when names or addresses of the recipients in view (or the sender's)
    // do not fit their boxes on the chosen layout, lists them and lets the user go back
    // (false), print as is, or print them smaller (sets choice.shrinkToFit). True at once
    // when all fits, for templates, and when the layout cannot be prepared (the print then
    // reports why).
    bool confirmFit(EnvelopeChoice& choice, QWidget* parent);
    void setFitChooser(FitCheckDialog::Chooser chooser) { m_fitChooser = std::move(chooser); }

    // The designer on the named template; false with *error when there is no designer.
    bool design(const QString& templateName, QWidget* parent, QString* error);

private:
    bool prepare(EnvelopeLayout& layout, const EnvelopeChoice& choice, QString* error);
    bool requireTemplates(QString* error) const;

    TDM& m_dm;
    ApplicationPrinter& m_printer;
    QString m_baseFolder;
    TemplateEnvelopes* m_templates = nullptr;
    FitCheckDialog::Chooser m_fitChooser = &FitCheckDialog::ask;
    std::array<std::unique_ptr<EnvelopeLayout>, 4> m_layouts;
};
