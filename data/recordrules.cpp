/*
 * Derives the display texts of recipient rows from their four mark fields, and the sender row's
 * single mark text from Met.
 */
#include "data/recordrules.h"

#include "data/cursor.h"

namespace RecordRules {

bool isMarked(const RowRef& row, const QString& markField)
{
    // Mark values are texts; only exactly "True" counts.
    return row.text(markField) == u"True";
}

void KlientCalcFields(RowRef& row)
{
    const bool print = isMarked(row, QStringLiteral("MetPrint"));
    const bool opis = isMarked(row, QStringLiteral("MetOpis"));
    const bool zakaz = isMarked(row, QStringLiteral("MetZakaz"));
    const bool uved = isMarked(row, QStringLiteral("MetUvedomlenie"));

    // Valuable replaces the registered text, and notice is appended to whichever is set:
    // registered with notice gives " Заказное с уведомлением", and valuable with registered drops
    // "Заказное".
    QString category = zakaz ? QStringLiteral(" Заказное") : QString();
    if (opis)
        category = QStringLiteral(" С объявленной ценностью\r ____ рублей описью во вложении");
    if (uved)
        category += QStringLiteral(" с уведомлением");
    row.setValue(QStringLiteral("Zakaz_Uvedomlenie"), category);

    // Each check text is "[x] " when its mark is set and "[  ] " otherwise.
    row.setValue(QStringLiteral("MetPrintCheck"),
                 print ? QStringLiteral("[x] Простое") : QStringLiteral("[  ] Простое"));
    row.setValue(QStringLiteral("MetOpisCheck"),
                 opis ? QStringLiteral("[x] Ценное") : QStringLiteral("[  ] Ценное"));
    row.setValue(QStringLiteral("MetzakazCheck"),
                 zakaz ? QStringLiteral("[x] Заказное") : QStringLiteral("[  ] Заказное"));
    row.setValue(QStringLiteral("MetUvedomlenieCheck"),
                 uved ? QStringLiteral("[x] Бланк уведомления")
                      : QStringLiteral("[  ] Бланк уведомления"));
}

void MyDataCalcFields(RowRef& row)
{
    // Read with toBool(), unlike the recipient marks, which must be exactly "True".
    row.setValue(QStringLiteral("Mettxt"),
                 row.value(QStringLiteral("Met")).toBool() ? QStringLiteral("x") : QString());
}

} // namespace RecordRules
