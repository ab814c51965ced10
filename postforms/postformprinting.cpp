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

} // namespace

PostFormPrinting::PostFormPrinting(TFormReestr& reestr, TFormZakaz& zakaz, TFormOpis& opis, TDM& dm,
                                   ApplicationPrinter& printer)
    : m_reestr(reestr), m_zakaz(zakaz), m_opis(opis), m_dm(dm), m_printer(printer)
{}

template <typename Form> bool PostFormPrinting::print(Form& form, QWidget* parent, QString* error)
{
    try {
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
    return print(m_reestr, parent, error);
}

bool PostFormPrinting::printNotifications(QWidget* parent, QString* error)
{
    return print(m_zakaz, parent, error);
}

bool PostFormPrinting::printInventory(QWidget* parent, QString* error)
{
    return print(m_opis, parent, error);
}
