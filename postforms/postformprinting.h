#pragma once

#include "printing/fitcheckdialog.h"

class ApplicationPrinter;
class QString;
class QWidget;
class TDM;
class TFormOpis;
class TFormReestr;
class TFormZakaz;

// Prints the postal forms for the recipients as the shared cursor stands: its filter
// expression, the search when it is on, and its order decide the rows, one form row or page
// per recipient in view. The callers set the filter; nothing here changes it. The sender of
// the notification blanks is the current row of MyData. Output goes straight to the
// application's printer, without a dialog; the recipient list keeps its current row.
//
// Each print returns true when the form was handed to the printer. On false, *error says in
// Russian what failed (the printer, the tables), or is empty when the user cancelled the
// choice of a PDF file (no printer installed) or went back from the fit check. Nothing is
// shown here but the fit check: when names or addresses do not fit their boxes, the user
// goes back, prints as is, or prints them smaller.
//
// The print run calls these after narrowing the list to a mark, for example:
//   klient->setFilter(QStringLiteral("MetZakaz='True'")); klient->setFiltered(true);
//   if (!postForms.printRegister(window, &error) && !error.isEmpty()) ...show error...
class PostFormPrinting
{
public:
    PostFormPrinting(TFormReestr& reestr, TFormZakaz& zakaz, TFormOpis& opis, TDM& dm,
                     ApplicationPrinter& printer);

    bool printRegister(QWidget* parent, QString* error);      // form 103, QRReestr
    bool printNotifications(QWidget* parent, QString* error); // form 119, QRZakaz
    bool printInventory(QWidget* parent, QString* error);     // form 107, QROpis

    TFormReestr& FormReestr() const { return m_reestr; }
    TFormZakaz& FormZakaz() const { return m_zakaz; }
    TFormOpis& FormOpis() const { return m_opis; }

    void setFitChooser(FitCheckDialog::Chooser chooser) { m_fitChooser = std::move(chooser); }

private:
    template <typename Form>
    bool print(Form& form, const QString& printout, QWidget* parent, QString* error);

    TFormReestr& m_reestr;
    TFormZakaz& m_zakaz;
    TFormOpis& m_opis;
    TDM& m_dm;
    ApplicationPrinter& m_printer;
    FitCheckDialog::Chooser m_fitChooser = &FitCheckDialog::ask;
};
