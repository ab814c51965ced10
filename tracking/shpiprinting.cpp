#include "tracking/shpiprinting.h"

#include "data/dataerror.h"
#include "platform/report/report.h"

ShpiPrinting::ShpiPrinting(ShpiStore& store, const QString& baseFolder)
    : m_store(store), m_settings(baseFolder)
{}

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
    finish();
    QStringList issued;
    try {
        issued = m_store.issue(kodKlient, day);
    } catch (const DataError& e) {
        if (error)
            *error = e.message();
        return false;
    }
    for (int i = 0; i < kodKlient.size(); ++i)
        m_assigned.insert(kodKlient.at(i), issued.at(i));
    const ShpiSettings::Symbology symbology = m_settings.symbology();
    for (const ShpiMarks::Place& place : std::as_const(m_places))
        ShpiMarks::install(
            place, [this](int kod) { return identifierOf(kod); }, symbology);
    return true;
}

QString ShpiPrinting::lowStockWarning()
{
    const int left = m_store.remaining();
    if (left >= m_settings.lowStock())
        return QString();
    return QStringLiteral("Осталось идентификаторов ШПИ: %1. Добавьте новый диапазон в окне "
                          "«Идентификаторы ШПИ» (меню «Почтовые формы»).")
        .arg(left);
}

bool ShpiPrinting::logged(const QList<ShpiStore::LogItem>& items, QString* error)
{
    try {
        m_store.link(items);
    } catch (const DataError& e) {
        if (error)
            *error = e.message();
        return false;
    }
    return true;
}

void ShpiPrinting::finish()
{
    for (const ShpiMarks::Place& place : std::as_const(m_places))
        ShpiMarks::remove(*place.report);
    m_assigned.clear();
}
