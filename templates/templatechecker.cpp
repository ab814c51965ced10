/*
 * Checks the band's dataset first, then walks the elements in order. It stops at the first dataset
 * or field name that the given map does not list, and writes into *error where that name was
 * found.
 */
#include "templates/templatechecker.h"

#include "report/fieldreference.h"
#include "templates/reporttemplate.h"

bool TemplateChecker::check(const ReportTemplate& report,
                            const QHash<QString, QStringList>& datasets, QString* error)
{
    if (!datasets.contains(report.dataset)) {
        *error = QStringLiteral("область данных: набор данных «%1» неизвестен").arg(report.dataset);
        return false;
    }
    for (qsizetype i = 0; i < report.elements.size(); ++i) {
        const TemplateElement& element = report.elements[i];
        // Only texts and bar codes have their field references checked; text held by any other
        // kind, dates included, is not looked at.
        if (element.kind != TemplateElement::Kind::Text &&
            element.kind != TemplateElement::Kind::Barcode)
            continue;
        for (const FieldReference& reference : FieldReference::references(element.text)) {
            // Elements are numbered from 1 in the message, and the element's name is added in
            // quotes when it has one.
            const QString place =
                element.name.isEmpty()
                    ? QStringLiteral("элемент %1").arg(i + 1)
                    : QStringLiteral("элемент %1 «%2»").arg(i + 1).arg(element.name);
            const auto fields = datasets.constFind(reference.source);
            if (fields == datasets.constEnd()) {
                *error =
                    QStringLiteral("%1: набор данных «%2» неизвестен").arg(place, reference.source);
                return false;
            }
            if (!fields->contains(reference.field)) {
                *error = QStringLiteral("%1: в наборе данных «%2» нет поля «%3»")
                             .arg(place, reference.source, reference.field);
                return false;
            }
        }
    }
    return true;
}
