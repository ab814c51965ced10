#include "recipients/searchfilter.h"

#include "data/cursor.h"
#include "data/tdm.h"

#include <QStringView>

namespace {

// Case folding with the letters of Russian and English addresses inlined: the test runs for
// every row at every keystroke.
inline char16_t fold(char16_t c)
{
    if (c < 0x80)
        return c >= u'A' && c <= u'Z' ? char16_t(c + 0x20) : c;
    if (c >= 0x410 && c <= 0x42F) // А..Я
        return char16_t(c + 0x20);
    if (c >= 0x400 && c <= 0x40F) // Ё and the other Ѐ..Џ
        return char16_t(c + 0x50);
    if (c >= 0x430 && c <= 0x45F) // а..я, ё
        return c;
    return QChar::toCaseFolded(c);
}

// True when the folded needle occurs in the haystack, compared case-insensitively.
bool containsFolded(QStringView haystack, QStringView foldedNeedle)
{
    const qsizetype n = foldedNeedle.size();
    const char16_t* h = haystack.utf16();
    const char16_t* needle = foldedNeedle.utf16();
    for (qsizetype i = 0; i + n <= haystack.size(); ++i) {
        if (fold(h[i]) != needle[0])
            continue;
        qsizetype j = 1;
        while (j < n && fold(h[i + j]) == needle[j])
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

void SearchFilter::bindFields(const Cursor& klient)
{
    for (int box = 0; box < BoxCount; ++box)
        m_fields[box] = klient.fieldIndex(fieldOf(Box(box)));
}

void SearchFilter::setText(Box box, const QString& text)
{
    // Folded like the field's characters are: comparing folded texts is comparing them
    // without regard to case, for Cyrillic (ё/Ё included) as for Latin.
    QString needle = text.trimmed();
    for (QChar& ch : needle)
        ch = QChar(fold(ch.unicode()));
    m_needles[box] = needle;
}

bool SearchFilter::matches(const RowRef& row) const
{
    for (int box = 0; box < BoxCount; ++box) {
        const QString& needle = m_needles[box];
        if (needle.isEmpty())
            continue;
        // No upper-cased copy of every field is built. The needle is trimmed, so an
        // occurrence in the field is always inside the field's trimmed text.
        const bool found = m_fields[box] >= 0
                               ? containsFolded(row.storedText(m_fields[box]), needle)
                               : containsFolded(row.text(fieldOf(Box(box))), needle);
        if (!found)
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
