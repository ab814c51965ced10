#pragma once

#include "envelopes/printrun.h"

#include <QString>

#include <memory>

class ApplicationPrinter;
class EnvelopeOutput;
class PostFormPrinter;
class QWidget;
class TDM;
class TemplateEnvelopes;
class TFormVibor;
struct EnvelopeChoice;

// Envelope printing as the main window offers it: the layouts, the envelope type dialog and
// the print run, created once for the whole run.
class EnvelopePrinting
{
public:
    EnvelopePrinting(TDM& dm, EnvelopeChoice& choice, ApplicationPrinter& printer,
                     const QString& baseFolder, PrintRun::Actions actions, QWidget* window);
    ~EnvelopePrinting();

    void setTemplates(TemplateEnvelopes* templates);
    void setPostForms(PostFormPrinter* postForms);

    EnvelopeOutput& output() const { return *m_output; }
    TFormVibor* FormVibor() const { return m_vibor.get(); }
    PrintRun& printRun() const { return *m_run; }

    // The "Печать" command.
    void sBitBtn5Click();

private:
    std::unique_ptr<EnvelopeOutput> m_output;
    std::unique_ptr<TFormVibor> m_vibor;
    std::unique_ptr<PrintRun> m_run;
};
