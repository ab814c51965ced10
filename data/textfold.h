#pragma once

#include <QChar>

// Case-free comparison of texts, as the searches compare them: Cyrillic (ё/Ё included) and
// Latin letters folded, with the letters of Russian and English addresses inlined because
// searches fold every row at every keystroke.
namespace TextFold {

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

// A byte that stands for any character without a byte of its own.
constexpr unsigned char kOtherByte = 0x01;

// The folded character as one byte: printable ASCII as itself, а..я as 0xE0..0xFF, ё as
// 0xB8 (their places in Windows-1251), anything else as kOtherByte. One byte per character
// keeps a whole address book's texts small enough to read through at every keystroke.
inline unsigned char foldedByte(char16_t c)
{
    const char16_t f = fold(c);
    if (f >= 0x20 && f < 0x7F)
        return static_cast<unsigned char>(f);
    if (f >= 0x430 && f <= 0x44F)
        return static_cast<unsigned char>(0xE0 + (f - 0x430));
    if (f == 0x451)
        return 0xB8;
    return kOtherByte;
}

} // namespace TextFold
