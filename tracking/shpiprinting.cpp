/*
 * Ties the identifier store, the settings file and the registered report places into one print
 * run. assign first clears the previous run through finish, issues one identifier per key, records
 * them by key and installs a mark on every place; finish takes the marks off and forgets them.
 * Built from a problem text instead of a store, the object has no store, so every request is
 * refused with that text.
 */
#include "tracking/shpiprinting.h"

#include "data/dataerror.h"
#include "report/report.h"

ShpiPrinting::ShpiPrinting(ShpiStore& store, const QString& baseFolder)
    : m_store(&store), m_settings(baseFolder)
{}

ShpiPrinting::ShpiPrinting(const QString& problem, const QString& baseFolder)
    : m_problem(problem), m_settings(baseFolder)
{}

QString ShpiPrinting::startWarning() const
{
    // A usable store needs no start warning.
    if (available())
        return QString();
    return QStringLiteral("Идентификаторы ШПИ недоступны: %1\n\nПока файл не восстановлен "
                          "(например, из резервной копии), конверты печатаются только без "
                          "ШПИ: печать с отметкой «Печатать ШПИ» будет отклонена.")
        .arg(m_problem);
}

bool ShpiPrinting::enabled() const
{
    return m_settings.printShpi();
}

void ShpiPrinting::setEnabled(bool on)
{
    m_settings.setPrintShpi(on);
}

bool ShpiPrinting::assign(const QList<int>& kodKlient, const QDate& day, QString* error)
{
    // Clears the previous run's marks and identifiers before anything else, so a refused request
    // leaves no stale identifiers on the reports.
    finish();
    if (!available()) {
        if (error)
            *error = QStringLiteral("Печать с ШПИ невозможна: %1\n\nСнимите отметку «Печатать "
                                    "ШПИ», чтобы напечатать конверты без идентификаторов, или "
                                    "восстановите файл (например, из резервной копии).")
                         .arg(m_problem);
        return false;
    }
    QStringList issued;
    try {
        // issue either returns the identifiers or throws, and it issues nothing when it throws.
        issued = m_store->issue(kodKlient, day);
    } catch (const DataError& e) {
        if (error)
            *error = e.message();
        return false;
    }
    // Relies on issue returning exactly one identifier per key, in the keys' order.
    for (int i = 0; i < kodKlient.size(); ++i)
        m_assigned.insert(kodKlient.at(i), issued.at(i));
    // The symbology is read once per run, so a change in the settings file applies from the next
    // assign on.
    const ShpiSettings::Symbology symbology = m_settings.symbology();
    for (const ShpiMarks::Place& place : std::as_const(m_places))
        ShpiMarks::install(
            place, [this](int kod) { return identifierOf(kod); }, symbology);
    return true;
}

QString ShpiPrinting::lowStockWarning()
{
    if (!available())
        return QString();
    const int left = m_store->remaining();
    // Counts every call from the store. With a configured level of 0 no warning is ever given,
    // because the count cannot be negative.
    if (left >= m_settings.lowStock())
        return QString();
    return QStringLiteral("Осталось идентификаторов ШПИ: %1. Добавьте новый диапазон в окне "
                          "«Идентификаторы ШПИ» (меню «Почтовые формы»).")
        .arg(left);
}

void ShpiPrinting::finish()
{
    for (const ShpiMarks::Place& place : std::as_const(m_places))
        ShpiMarks::remove(*place.report);
    m_assigned.clear();
}
