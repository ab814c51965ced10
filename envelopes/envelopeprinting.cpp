/*
 * Builds the three parts in the header's member order. The output comes first, then the dialog
 * that refers to it, then the run that refers to both. Destruction goes in reverse, so each
 * reference outlives its user. The setters and the print command forward to these parts.
 */
#include "envelopes/envelopeprinting.h"

#include "envelopes/envelopeoutput.h"
#include "envelopes/tformvibor.h"

EnvelopePrinting::EnvelopePrinting(TDM& dm, EnvelopeChoice& choice, ApplicationPrinter& printer,
                                   const QString& baseFolder, PrintRun::Actions actions,
                                   QWidget* window)
    : m_output(std::make_unique<EnvelopeOutput>(dm, printer, baseFolder)),
      m_vibor(std::make_unique<TFormVibor>(dm, choice, *m_output, window)),
      m_run(std::make_unique<PrintRun>(dm, *m_vibor, *m_output, choice, std::move(actions), window))
{}

EnvelopePrinting::~EnvelopePrinting() = default;

void EnvelopePrinting::setTemplates(TemplateEnvelopes* templates)
{
    m_output->setTemplates(templates);
}

void EnvelopePrinting::setPostForms(PostFormPrinter* postForms)
{
    m_run->setPostForms(postForms);
}

void EnvelopePrinting::sBitBtn5Click()
{
    m_run->sBitBtn5Click();
}
