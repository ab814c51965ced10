#include "recipients/searchfilter.h"

#include "data/cursor.h"
#include "data/foldedtexts.h"
#include "data/tdm.h"
#include "data/textfold.h"

#include <QStringView>

namespace {

using TextFold::fold;

// True when the folded needle occurs in the haystack, compared case-insensitively.
bool containsFolded(const PackedText& haystack, QStringView foldedNeedle)
{
    const qsizetype n = foldedNeedle.size();
    const char16_t* needle = foldedNeedle.utf16();
    for (qsizetype i = 0; i + n <= haystack.size(); ++i) {
        if (fold(haystack.at(i)) != needle[0])
            continue;
        qsizetype j = 1;
        while (j < n && fold(haystack.at(i + j)) == needle[j])
            ++j;
        if (j == n)
            return true;
    }
    return false;
}

} // namespace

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

void SearchFilter::bindFields(Cursor& klient)
{
    for (int box = 0; box < BoxCount; ++box)
        m_fields[box] = klient.fieldIndex(fieldOf(Box(box)));
}

bool SearchFilter::setText(Box box, const QString& text)
{
    // Folded like the field's characters are: comparing folded texts is comparing them
    // without regard to case, for Cyrillic (ё/Ё included) as for Latin.
    QString needle = text.trimmed();
    for (QChar& ch : needle)
        ch = QChar(fold(ch.unicode()));
    // A row that has the new text has the old one inside it too.
    const bool narrows = needle.contains(m_needles[box]);
    m_needles[box] = needle;
    m_byteNeedleUsable[box] = FoldedTexts::foldNeedle(needle, &m_byteNeedles[box]);
    return narrows;
}

bool SearchFilter::matches(const RowRef& row) const
{
    for (int box = 0; box < BoxCount; ++box) {
        const QString& needle = m_needles[box];
        if (needle.isEmpty())
            continue;
        // No upper-cased copy of every field is built. The needle is trimmed, so an
        // occurrence in the field is always inside the field's trimmed text.
        bool found = false;
        if (m_byteNeedleUsable[box] && m_fields[box] >= 0)
            found = FoldedTexts::contains(row.storedText(m_fields[box]), m_byteNeedles[box]);
        else if (m_fields[box] >= 0)
            found = containsFolded(row.storedText(m_fields[box]), needle);
        else
            found = containsFolded(QStringView(row.text(fieldOf(Box(box)))), needle);
        if (!found)
            return false;
    }
    return true;
}

void SearchFilter::reapply(TDM& dm, Scope scope)
{
    Cursor* klient = dm.Klient();
    if (klient->state() == Cursor::State::Edit || klient->state() == Cursor::State::Insert) {
        dm.setTag(0);
        klient->post();
        dm.setTag(1);
    }
    if (scope == Scope::RowsInView) {
        klient->narrowFilter();
        return;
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
