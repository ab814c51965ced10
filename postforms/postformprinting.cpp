/*
 * Prints each postal form on the application printer, with a fit check first. print checks the
 * recipients and sender against the form and lets the fit chooser decide when anything does not
 * fit. It then prints, holding the smaller-text switch and a wait cursor only for that call. Data
 * errors become the error text and a false result.
 */
#include "postforms/postformprinting.h"

#include "data/cursor.h"
#include "data/dataerror.h"
#include "data/tdm.h"
#include "postforms/tformopis.h"
#include "postforms/tformreestr.h"
#include "postforms/tformzakaz.h"

#include <QApplication>
#include <QCursor>

namespace {

// The window blocks while the report is laid out and handed to the printer: say so.
class WaitCursor
{
public:
    // Only a widget application has a cursor to override; without one, both constructor and
    // destructor do nothing.
    WaitCursor()
    {
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor()
    {
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            QApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// The choice of smaller texts lasts for one print.
class ShrinkForOnePrint
{
public:
    // The destructor turns shrinking off on every exit, including an exception from print, so the
    // next print starts at normal size.
    ShrinkForOnePrint(PostFormReport& form, bool on) : m_form(form) { m_form.setShrinkToFit(on); }
    ~ShrinkForOnePrint() { m_form.setShrinkToFit(false); }
    ShrinkForOnePrint(const ShrinkForOnePrint&) = delete;
    ShrinkForOnePrint& operator=(const ShrinkForOnePrint&) = delete;

private:
    PostFormReport& m_form;
};

} // namespace

PostFormPrinting::PostFormPrinting(TFormReestr& reestr, TFormZakaz& zakaz, TFormOpis& opis, TDM& dm,
                                   ApplicationPrinter& printer)
    : m_reestr(reestr), m_zakaz(zakaz), m_opis(opis), m_dm(dm), m_printer(printer)
{}

template <typename Form>
bool PostFormPrinting::print(Form& form, const QString& printout, QWidget* parent, QString* error)
{
    try {
        bool smaller = false;
        const FitProblems problems = form.checkFit(*m_dm.Klient(), *m_dm.MyData());
        if (!problems.isEmpty()) {
            switch (m_fitChooser(problems, printout, parent)) {
            case FitCheckDialog::Decision::GoBack:
                // Going back clears the error, so the caller shows no message for a choice the
                // user made.
                if (error)
                    error->clear();
                return false;
            case FitCheckDialog::Decision::PrintAsIs:
                break;
            case FitCheckDialog::Decision::PrintSmaller:
                smaller = true;
                break;
            }
        }
        // Created after the dialog, so the wait cursor never covers the fit choice. On leaving,
        // the cursor is restored before shrinking turns off.
        const ShrinkForOnePrint shrink(form, smaller);
        const WaitCursor wait;
        return form.print(*m_dm.Klient(), *m_dm.MyData(), m_printer, parent, error);
    } catch (const DataError& e) {
        if (error)
            *error = e.message();
        return false;
    }
}

bool PostFormPrinting::printRegister(QWidget* parent, QString* error)
{
    return print(m_reestr, QStringLiteral("реестре (форма 103)"), parent, error);
}

bool PostFormPrinting::printNotifications(QWidget* parent, QString* error)
{
    return print(m_zakaz, QStringLiteral("бланках уведомления (форма 119)"), parent, error);
}

bool PostFormPrinting::printInventory(QWidget* parent, QString* error)
{
    return print(m_opis, QStringLiteral("бланках описи (форма 107)"), parent, error);
}
