#include "spreadsheet/sheetstream.h"

#include "spreadsheet/sheetdata.h"
#include "spreadsheet/sheetfeed.h"

#include <QStringEncoder>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

const QByteArray kMagic = QByteArrayLiteral("MVSHEET1");
constexpr quint8 kRead = 0;
constexpr quint8 kRefused = 1;
constexpr quint8 kPart = 2; // rows sent ahead: its size, the row settled, a cell count, cells
// The most rows any of the formats can address (an .xlsx sheet's limit).
constexpr quint32 kMaxSheetRow = 1048576;
constexpr int kMaxReasonChars = 2000;

// Writes into a buffer sized once for the most the answer can take, through a plain
// pointer: tens of thousands of cells are not each a resize of the array.
class Writer
{
public:
    // The magic goes first when the answer starts with these bytes.
    explicit Writer(qsizetype capacity, bool first = true)
    {
        const qsizetype magic = first ? kMagic.size() : 0;
        m_bytes.resize(magic + capacity);
        std::memcpy(m_bytes.data(), kMagic.constData(), size_t(magic));
        m_at = m_bytes.data() + magic;
    }
    char* at() const { return m_at; }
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
    Reader(const char* bytes, qsizetype size) : m_bytes(bytes), m_size(size) {}
    bool failed() const { return m_failed; }
    bool atEnd() const { return m_pos == m_size; }
    qsizetype remaining() const { return m_size - m_pos; }

    const char* take(qsizetype n)
    {
        if (m_failed || n < 0 || n > remaining()) {
            m_failed = true;
            return nullptr;
        }
        const char* p = m_bytes + m_pos;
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
    const char* m_bytes;
    qsizetype m_size;
    qsizetype m_pos = 0;
    bool m_failed = false;
};

// Each cell takes at least this many bytes in the answer.
constexpr qsizetype kLeastCellBytes = 21;

qsizetype cellRoom(const SheetCell& cell)
{
    return 17 + Writer::textRoom(cell.text);
}

void writeCell(Writer& w, int row, int column, const SheetCell& cell)
{
    w.u32(quint32(row));
    w.u32(quint32(column));
    w.u8(cell.number ? 1 : 0);
    w.f64(cell.value);
    w.text(cell.text);
}

// The cells of the rows from `first` on, and those of `late` before it.
template <class F>
void forEachCellToSend(const SheetData& sheet, int first, int last,
                       const std::vector<std::pair<int, int>>& late, F f)
{
    for (const auto& [row, column] : late) {
        if (row < first)
            f(row, column, sheet.cell(row, column));
    }
    sheet.forEachCellInRows(first, last, f);
}

// The last part: the sheet's last row and the cells still unsent.
QByteArray lastPart(const SheetData& sheet, int first, const std::vector<std::pair<int, int>>& late,
                    bool withMagic)
{
    const int last = std::numeric_limits<int>::max();
    qsizetype size = 9;
    quint32 count = 0;
    forEachCellToSend(sheet, first, last, late, [&](int, int, const SheetCell& cell) {
        size += cellRoom(cell);
        ++count;
    });
    Writer w(size, withMagic);
    w.u8(kRead);
    w.u32(quint32(sheet.lastRow()));
    w.u32(count);
    forEachCellToSend(sheet, first, last, late, [&w](int row, int column, const SheetCell& cell) {
        writeCell(w, row, column, cell);
    });
    return w.bytes();
}

QByteArray refusal(const QString& reason, bool withMagic)
{
    const QString text = reason.left(kMaxReasonChars);
    Writer w(1 + Writer::textRoom(text), withMagic);
    w.u8(kRefused);
    w.text(text);
    return w.bytes();
}

} // namespace

QByteArray SheetStream::encode(const SheetData& sheet)
{
    return lastPart(sheet, std::numeric_limits<int>::min(), {}, true);
}

QByteArray SheetStream::encodeRefusal(const QString& reason)
{
    return refusal(reason, true);
}

SheetStream::Outcome SheetStream::decode(const QByteArray& bytes, const ReadLimits& limits,
                                         SheetData* sheet, QString* text)
{
    SheetStreamDecoder decoder(limits, sheet);
    decoder.add(bytes);
    return decoder.finish(text);
}

// ---- the reader's side --------------------------------------------------------------------

SheetStreamWriter::SheetStreamWriter(SheetData& sheet, Output out, int partRows)
    : m_sheet(sheet), m_out(std::move(out)), m_partRows(partRows)
{
    m_sheet.setWatcher(this);
}

SheetStreamWriter::~SheetStreamWriter()
{
    m_sheet.setWatcher(nullptr);
}

void SheetStreamWriter::cellStored(int row, int column)
{
    if (row < m_sentBefore) {
        m_late.emplace_back(row, column);
        return;
    }
    if (row <= m_top)
        return;
    m_top = row;
    // The rows before the one being read are done with, unless the file goes back.
    if (m_top - m_sentBefore >= m_partRows)
        send(m_top);
}

void SheetStreamWriter::cleared()
{
    // A reader starting over after rows went out cannot take them back: the answer is
    // spoilt, and the program ends without one.
    if (m_sent)
        m_failed = true;
    m_sentBefore = 1;
    m_top = 0;
    m_late.clear();
}

void SheetStreamWriter::send(int settled)
{
    if (m_failed)
        return;
    std::sort(m_late.begin(), m_late.end());
    m_late.erase(std::unique(m_late.begin(), m_late.end()), m_late.end());
    const int last = settled - 1;
    qsizetype size = 13;
    quint32 count = 0;
    forEachCellToSend(m_sheet, m_sentBefore, last, m_late, [&](int, int, const SheetCell& cell) {
        size += cellRoom(cell);
        ++count;
    });
    // Nothing to send yet: the rows passed over may still come, out of order.
    if (count == 0)
        return;
    Writer w(size, !m_sent);
    w.u8(kPart);
    char* const sizeAt = w.at();
    w.u32(0);
    w.u32(quint32(settled));
    w.u32(count);
    forEachCellToSend(
        m_sheet, m_sentBefore, last, m_late,
        [&w](int row, int column, const SheetCell& cell) { writeCell(w, row, column, cell); });
    qToLittleEndian(quint32(w.at() - sizeAt - 4), sizeAt);
    m_failed = !m_out(w.bytes());
    m_sent = true;
    m_sentBefore = settled;
    m_late.clear();
}

bool SheetStreamWriter::finish()
{
    if (m_failed)
        return false;
    std::sort(m_late.begin(), m_late.end());
    m_late.erase(std::unique(m_late.begin(), m_late.end()), m_late.end());
    const bool ok = m_out(lastPart(m_sheet, m_sentBefore, m_late, !m_sent));
    m_sent = true;
    return ok;
}

bool SheetStreamWriter::refuse(const QString& reason)
{
    const bool ok = m_out(refusal(reason, !m_sent));
    m_sent = true;
    return ok;
}

// ---- the program's side -------------------------------------------------------------------

SheetStreamDecoder::SheetStreamDecoder(const ReadLimits& limits, SheetData* sheet, SheetFeed* feed)
    : m_limits(limits), m_sheet(sheet), m_feed(feed)
{
    m_sheet->clear();
}

bool SheetStreamDecoder::garble()
{
    m_garbled = true;
    m_pending.clear();
    m_at = 0;
    return false;
}

void SheetStreamDecoder::noteRow(int row)
{
    if (row >= m_settled || m_unsettled)
        return;
    m_unsettled = true;
    if (m_feed)
        m_feed->rowsUnsettled();
}

bool SheetStreamDecoder::add(const QByteArray& bytes)
{
    if (m_garbled)
        return false;
    m_pending += bytes;
    if (!m_started) {
        const qsizetype n = std::min(m_pending.size(), kMagic.size());
        if (std::memcmp(m_pending.constData(), kMagic.constData(), size_t(n)) != 0)
            return garble();
        if (n < kMagic.size())
            return true;
        m_started = true;
        m_at = kMagic.size();
    }
    // Whole parts are decoded; the last part waits for the end of the answer.
    while (m_pending.size() - m_at >= 5 && quint8(m_pending.at(m_at)) == kPart) {
        const quint32 size = qFromLittleEndian<quint32>(m_pending.constData() + m_at + 1);
        if (qsizetype(size) > m_pending.size() - m_at - 5)
            break;
        if (!decodePart(m_pending.constData() + m_at + 5, qsizetype(size)))
            return garble();
        m_at += 5 + qsizetype(size);
    }
    if (m_pending.size() - m_at >= 1) {
        const quint8 kind = quint8(m_pending.at(m_at));
        if (kind != kPart && kind != kRead && kind != kRefused)
            return garble();
    }
    // What was decoded is let go once it is most of what is held.
    if (m_at > 0 && m_at >= m_pending.size() / 2) {
        m_pending.remove(0, m_at);
        m_at = 0;
    }
    return true;
}

// Reads `count` cells into the sheet, to the end of the bytes; false at anything not ours.
template <class Reader> bool SheetStreamDecoder::readCells(Reader& r, quint32 count, quint32 maxRow)
{
    for (quint32 i = 0; i < count; ++i) {
        const quint32 row = r.u32();
        const quint32 column = r.u32();
        SheetCell cell;
        cell.number = r.u8() != 0;
        cell.value = r.f64();
        cell.text = r.text(m_limits.maxCellChars);
        if (r.failed() || row < 1 || row > maxRow || column < 1 ||
            column > quint32(m_limits.columns) || cell.text.isEmpty() ||
            !std::isfinite(cell.value) ||
            !m_sheet->setCell(int(row), int(column), std::move(cell), m_limits.maxRows))
            return false;
        noteRow(int(row));
    }
    return r.atEnd();
}

bool SheetStreamDecoder::decodePart(const char* bytes, qsizetype size)
{
    Reader r(bytes, size);
    const quint32 settled = r.u32();
    const quint32 cells = r.u32();
    if (r.failed() || settled > kMaxSheetRow + 1 ||
        cells > quint32(r.remaining() / kLeastCellBytes))
        return false;
    if (!readCells(r, cells, kMaxSheetRow))
        return false;
    if (int(settled) > m_settled) {
        m_settled = int(settled);
        if (m_feed && !m_unsettled)
            m_feed->rowsSettled(*m_sheet, m_settled);
    }
    return true;
}

SheetStream::Outcome SheetStreamDecoder::finish(QString* text)
{
    const auto garbled = [this] {
        m_sheet->clear();
        return SheetStream::Outcome::Garbled;
    };
    if (m_garbled || !m_started)
        return garbled();
    Reader r(m_pending.constData() + m_at, m_pending.size() - m_at);
    const quint8 kind = r.u8();
    if (kind == kRefused) {
        m_sheet->clear();
        *text = r.text(kMaxReasonChars);
        return !r.failed() && r.atEnd() && !text->isEmpty() ? SheetStream::Outcome::Refused
                                                            : garbled();
    }
    if (kind != kRead)
        return garbled();
    const quint32 lastRow = r.u32();
    const quint32 cells = r.u32();
    // A count beyond what the bytes can hold is a lie; so is a row sent ahead, or said to
    // be settled (the row of a cell read), below the last.
    if (r.failed() || lastRow > kMaxSheetRow || cells > quint32(r.remaining() / kLeastCellBytes) ||
        m_sheet->lastRow() > int(lastRow) || m_settled > int(lastRow))
        return garbled();
    if (!readCells(r, cells, lastRow))
        return garbled();
    m_sheet->noteUsedRow(int(lastRow));
    return SheetStream::Outcome::Read;
}
