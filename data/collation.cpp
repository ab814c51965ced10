#include "data/collation.h"

#include <algorithm>

namespace {

// Upper case of the letters of Russian and English texts and of their common signs; 0 for any
// other character, whose upper case (possibly longer, as ß's) is left to the full mapping.
inline char16_t quickUpper(char16_t c)
{
    if (c < 0x80)
        return c >= u'a' && c <= u'z' ? char16_t(c - 0x20) : c;
    if (c >= 0x410 && c <= 0x42F) // А..Я
        return c;
    if (c >= 0x430 && c <= 0x44F) // а..я
        return char16_t(c - 0x20);
    if (c == 0x401 || c == 0x451) // Ё, ё sort with Е
        return 0x415;
    // Signs without case that names and addresses are full of (« », dashes, №): sorting
    // by them must not take the full mapping. µ is a letter whose upper case is Greek.
    if (c >= 0xA0 && c <= 0xBF)
        return c == 0xB5 ? 0 : c;
    if ((c >= 0x2000 && c <= 0x206F) || c == 0x2116)
        return c;
    return 0;
}

// The next character of a UTF-8 text when it is one, two or three bytes of the basic plane;
// -1 for anything else (four bytes, a broken sequence), which the full decoding handles.
inline int nextBasicLetter(const uchar*& at, const uchar* end)
{
    const uchar lead = *at;
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    const auto follows = [&](qsizetype i) { return at + i < end && (at[i] & 0xC0) == 0x80; };
    if ((lead & 0xE0) == 0xC0 && follows(1)) {
        const int c = (lead & 0x1F) << 6 | (at[1] & 0x3F);
        if (c < 0x80)
            return -1;
        at += 2;
        return c;
    }
    if ((lead & 0xF0) == 0xE0 && follows(1) && follows(2)) {
        const int c = (lead & 0x0F) << 12 | (at[1] & 0x3F) << 6 | (at[2] & 0x3F);
        if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))
            return -1;
        at += 3;
        return c;
    }
    return -1;
}

} // namespace

QString collationKey(const QString& text)
{
    // Every row's key is made when a table is ordered at start: the common letters are
    // mapped directly, and only a text with other letters goes through the full mapping.
    QString key(text.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(key.data());
    const char16_t* in = reinterpret_cast<const char16_t*>(text.constData());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t upper = quickUpper(in[i]);
        if (upper == 0) {
            key = text.toUpper();
            for (QChar& c : key) {
                if (c == QChar(0x0401)) // Ё
                    c = QChar(0x0415);  // Е
            }
            return key;
        }
        out[i] = upper;
    }
    return key;
}

int compareCollated(QStringView a, QStringView b)
{
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t x = quickUpper(a.utf16()[i]);
        const char16_t y = quickUpper(b.utf16()[i]);
        if (x == 0 || y == 0) {
            // A letter of another script before the first difference: its upper case may
            // even be longer, so the whole keys are compared.
            return collationKey(a.toString()).compare(collationKey(b.toString()));
        }
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int compareCollatedUtf8(QByteArrayView a, QByteArrayView b)
{
    // Decoded only up to the first difference, which in a sorted list of names comes early.
    const uchar* x = reinterpret_cast<const uchar*>(a.data());
    const uchar* y = reinterpret_cast<const uchar*>(b.data());
    const uchar* const xEnd = x + a.size();
    const uchar* const yEnd = y + b.size();
    while (x < xEnd && y < yEnd) {
        const int cx = nextBasicLetter(x, xEnd);
        const int cy = nextBasicLetter(y, yEnd);
        const char16_t ux = cx < 0 ? 0 : quickUpper(char16_t(cx));
        const char16_t uy = cy < 0 ? 0 : quickUpper(char16_t(cy));
        if (ux == 0 || uy == 0)
            return compareCollated(QString::fromUtf8(a), QString::fromUtf8(b));
        if (ux != uy)
            return ux < uy ? -1 : 1;
    }
    return x == xEnd && y == yEnd ? 0 : (x == xEnd ? -1 : 1);
}

void appendCollationKey(QStringView text, std::vector<char16_t>& out)
{
    const std::size_t at = out.size();
    out.resize(at + std::size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t upper = quickUpper(text.utf16()[i]);
        if (upper == 0) {
            out.resize(at);
            const QString key = collationKey(text.toString());
            const QStringView units(key);
            out.insert(out.end(), units.utf16(), units.utf16() + units.size());
            return;
        }
        out[at + std::size_t(i)] = upper;
    }
}
