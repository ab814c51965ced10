#include "recipients/searchfilter.h"

#include "data/cursor.h"
#include "data/tdm.h"

#include <QStringView>

QString SearchFilter::fieldOf(Box box)
{
    switch (box) {
    case Recipient:
        return QStringLiteral("Name");
    case Index:
        return QStringLiteral("IndexPost");
    case Address:
        return QStringLiteral("Adres");
    case Group:
        return QStringLiteral("Kateg");
    case Note:
    case BoxCount:
        break;
    }
    return QStringLiteral("Prm");
}

void SearchFilter::setText(Box box, const QString& text)
{
    m_needles[box] = text.trimmed();
}

bool SearchFilter::matches(const RowRef& row) const
{
    for (int box = 0; box < BoxCount; ++box) {
        const QString& needle = m_needles[box];
        if (needle.isEmpty())
            continue;
        // Case folding covers Cyrillic (ё/Ё included) and Latin without building an
        // upper-cased copy of every field. The needle is trimmed, so an occurrence in the
        // field is always inside the field's trimmed text.
        const QString value = row.text(fieldOf(Box(box)));
        if (!QStringView(value).contains(needle, Qt::CaseInsensitive))
            return false;
    }
    return true;
}

void SearchFilter::reapply(TDM& dm)
{
    Cursor* klient = dm.Klient();
    if (klient->state() == Cursor::State::Edit || klient->state() == Cursor::State::Insert) {
        dm.setTag(0);
        klient->post();
        dm.setTag(1);
    }
    klient->setFiltered(false);
    klient->setFiltered(true);
}

void SearchFilter::setSearchMode(TDM& dm, bool on)
{
    dm.Klient()->setFiltered(on);
    dm.setTag(on ? 1 : 0);
}

void SearchFilter::clearExpression(TDM& dm)
{
    dm.Klient()->refresh();
    dm.Klient()->setFilter(QString());
}
