#include "spreadsheet/sheetstream.h"

#include "spreadsheet/sheetdata.h"

#include <QStringEncoder>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace {

const QByteArray kMagic = QByteArrayLiteral("MVSHEET1");
constexpr quint8 kRead = 0;
constexpr quint8 kRefused = 1;
// The most rows any of the formats can address (an .xlsx sheet's limit).
constexpr quint32 kMaxSheetRow = 1048576;
constexpr int kMaxReasonChars = 2000;

// Writes into a buffer sized once for the most the answer can take, through a plain
// pointer: tens of thousands of cells are not each a resize of the array.
class Writer
{
public:
    explicit Writer(qsizetype capacity)
    {
        m_bytes.resize(kMagic.size() + capacity);
        std::memcpy(m_bytes.data(), kMagic.constData(), size_t(kMagic.size()));
        m_at = m_bytes.data() + kMagic.size();
    }
    void u8(quint8 v) { *m_at++ = char(v); }
    void u32(quint32 v)
    {
        qToLittleEndian(v, m_at);
        m_at += 4;
    }
    void f64(double v)
    {
        quint64 bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        qToLittleEndian(bits, m_at);
        m_at += 8;
    }
    // Encoded straight into the answer, its length written in front once it is known.
    void text(const QString& s)
    {
        char* const begin = m_at + 4;
        m_at = m_utf8.appendToBuffer(begin, s);
        qToLittleEndian(quint32(m_at - begin), begin - 4);
    }
    // The most bytes text(s) takes.
    static qsizetype textRoom(const QString& s) { return 4 + 3 * s.size(); }
    QByteArray bytes()
    {
        m_bytes.truncate(m_at - m_bytes.constData());
        return m_bytes;
    }

private:
    QByteArray m_bytes;
    char* m_at = nullptr;
    QStringEncoder m_utf8{QStringEncoder::Utf8, QStringConverter::Flag::Stateless};
};

// Reads from the buffer; any read past its end sets the failure flag and yields zeros.
class Reader
{
public:
    explicit Reader(const QByteArray& bytes) : m_bytes(bytes) {}
    bool failed() const { return m_failed; }
    bool atEnd() const { return m_pos == m_bytes.size(); }
    qsizetype remaining() const { return m_bytes.size() - m_pos; }

    const char* take(qsizetype n)
    {
        if (m_failed || n < 0 || n > remaining()) {
            m_failed = true;
            return nullptr;
        }
        const char* p = m_bytes.constData() + m_pos;
        m_pos += n;
        return p;
    }
    quint8 u8()
    {
        const char* p = take(1);
        return p ? quint8(*p) : 0;
    }
    quint32 u32()
    {
        const char* p = take(4);
        return p ? qFromLittleEndian<quint32>(p) : 0;
    }
    double f64()
    {
        const char* p = take(8);
        if (!p)
            return 0;
        const quint64 bits = qFromLittleEndian<quint64>(p);
        double v = 0;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    }
    QString text(int maxChars)
    {
        const quint32 size = u32();
        const char* p = take(qsizetype(size));
        if (!p)
            return {};
        // A text longer than the limit was not cut by the writer: not ours.
        if (size > quint32(maxChars) * 4) {
            m_failed = true;
            return {};
        }
        QString s = QString::fromUtf8(p, qsizetype(size));
        if (s.size() > maxChars)
            m_failed = true;
        return s;
    }

private:
    const QByteArray& m_bytes;
    qsizetype m_pos = 0;
    bool m_failed = false;
};

} // namespace

QByteArray SheetStream::encode(const SheetData& sheet)
{
    // Room for the whole answer at once, at the most bytes a text can take in UTF-8.
    qsizetype size = 9;
    sheet.forEachCell(
        [&size](int, int, const SheetCell& cell) { size += 17 + Writer::textRoom(cell.text); });
    Writer w(size);
    w.u8(kRead);
    w.u32(quint32(sheet.lastRow()));
    w.u32(quint32(sheet.storedCells()));
    sheet.forEachCell([&w](int row, int column, const SheetCell& cell) {
        w.u32(quint32(row));
        w.u32(quint32(column));
        w.u8(cell.number ? 1 : 0);
        w.f64(cell.value);
        w.text(cell.text);
    });
    return w.bytes();
}

QByteArray SheetStream::encodeRefusal(const QString& reason)
{
    const QString text = reason.left(kMaxReasonChars);
    Writer w(1 + Writer::textRoom(text));
    w.u8(kRefused);
    w.text(text);
    return w.bytes();
}

SheetStream::Outcome SheetStream::decode(const QByteArray& bytes, const ReadLimits& limits,
                                         SheetData* sheet, QString* text)
{
    sheet->clear();
    if (!bytes.startsWith(kMagic))
        return Outcome::Garbled;
    Reader r(bytes);
    r.take(kMagic.size());
    const quint8 kind = r.u8();
    if (kind == kRefused) {
        *text = r.text(kMaxReasonChars);
        return !r.failed() && r.atEnd() && !text->isEmpty() ? Outcome::Refused : Outcome::Garbled;
    }
    if (kind != kRead)
        return Outcome::Garbled;
    const quint32 lastRow = r.u32();
    const quint32 cells = r.u32();
    // Each cell takes at least 21 bytes: a count beyond that is a lie.
    if (r.failed() || lastRow > kMaxSheetRow || cells > quint32(r.remaining() / 21))
        return Outcome::Garbled;
    for (quint32 i = 0; i < cells; ++i) {
        const quint32 row = r.u32();
        const quint32 column = r.u32();
        SheetCell cell;
        cell.number = r.u8() != 0;
        cell.value = r.f64();
        cell.text = r.text(limits.maxCellChars);
        if (r.failed() || row < 1 || row > lastRow || column < 1 ||
            column > quint32(limits.columns) || cell.text.isEmpty() || !std::isfinite(cell.value) ||
            !sheet->setCell(int(row), int(column), std::move(cell), limits.maxRows)) {
            sheet->clear();
            return Outcome::Garbled;
        }
    }
    if (!r.atEnd()) {
        sheet->clear();
        return Outcome::Garbled;
    }
    sheet->noteUsedRow(int(lastRow));
    return Outcome::Read;
}
