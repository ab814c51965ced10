#pragma once

#include "printlog/printlogentry.h"
#include "report/reportdocument.h"

#include <QDate>
#include <QList>

class ApplicationPrinter;
class QWidget;
class TFormReestr;

// The register (form 103) printed again for logged items: one row per item, with the
// addressee's name, address and index as printed (as they are now for items logged before
// that was kept), the identifier it carried in column 3, and the logged day on the date line.
class RegisterReprint
{
public:
    static ReportDocument document(TFormReestr& reestr, const QList<PrintLogEntry>& items,
                                   const QDate& day);
    // Straight to the application's printer; false with *error (empty when cancelled).
    static bool print(TFormReestr& reestr, const QList<PrintLogEntry>& items, const QDate& day,
                      ApplicationPrinter& printer, QWidget* parent, QString* error);
};
