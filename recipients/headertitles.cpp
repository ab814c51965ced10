/*
 * Holds one title per column, starting from `startTitle()`. It emits `titleChanged()` only when
 * `setTitle()` really changes a title within range.
 */
#include "recipients/headertitles.h"

HeaderTitles::HeaderTitles(QObject* parent) : QObject(parent)
{
    for (int c = 0; c < ColumnCount; ++c)
        m_titles[c] = startTitle(c);
}

QString HeaderTitles::title(int column) const
{
    // A column out of range gives an empty title instead of failing.
    return column >= 0 && column < ColumnCount ? m_titles[column] : QString();
}

void HeaderTitles::setTitle(int column, const QString& title)
{
    // Setting an unchanged title, or one out of range, emits nothing.
    if (column < 0 || column >= ColumnCount || m_titles[column] == title)
        return;
    m_titles[column] = title;
    Q_EMIT titleChanged(column);
}

QString HeaderTitles::startTitle(int column)
{
    switch (column) {
    case NamePrint:
        return QStringLiteral("[  ] Печать");
    case NameOpis:
        return QStringLiteral("[  ] Опись");
    case NameZakaz:
        return QStringLiteral("[  ] Заказные");
    case Zero:
        return QStringLiteral(" ");
    case Name:
        return QStringLiteral("Получатель А-Я");
    case IndexPost:
        return QStringLiteral("Индекс");
    case Adres:
        return QStringLiteral("Адрес");
    case Kateg:
        return QStringLiteral("Группа");
    case Prm:
        return QStringLiteral("Примечание");
    }
    // Reached only for values outside the listed columns.
    return {};
}
