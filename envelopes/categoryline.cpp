/*
 * Turns the three recipient marks into the category line.
 */
#include "envelopes/categoryline.h"

namespace {
bool marked(const QString& mark)
{
    return mark == QLatin1String("True");
}
} // namespace

QString CategoryLine::text(const QString& metZakaz, const QString& metOpis,
                           const QString& metUvedomlenie)
{
    QString line = marked(metZakaz) ? QStringLiteral(" заказное") : QString();
    // Assignment, not append: a declared-value mark replaces the registered wording. With all
    // three marks "True" the result is the declared-value text followed by " с уведомлением".
    if (marked(metOpis))
        line = QStringLiteral(" С объявленной ценностью\r ____ рублей описью во вложении");
    if (marked(metUvedomlenie))
        line += QStringLiteral(" с уведомлением");
    return line;
}
