#pragma once

#include <QByteArrayView>
#include <QString>

// The DOS or Windows code page a Paradox table names in its header, to decode its texts.
// Russian offices wrote their tables in 866 (DOS) or 1251 (Windows).
class ParadoxCodePage
{
public:
    explicit ParadoxCodePage(int number);
    bool isKnown() const { return m_high != nullptr; }
    QString decode(QByteArrayView bytes) const;
    // The reverse, for writing such tables; characters the page lacks become '?'.
    QByteArray encode(const QString& text) const;

private:
    const char16_t* m_high = nullptr; // characters of the bytes 0x80-0xFF
};
