/*
 * Serialises a ParadoxTable, or a refusal reason, into a little-endian byte stream and parses it
 * back under the caller's limits. Every stream begins with kMagic and an outcome byte. A table
 * then carries its code page, key-field count, field list and row count, followed by each row's
 * values in field order as a tag byte plus payload. Writer appends to one growing buffer. Reader
 * walks a borrowed buffer, and once any read fails every later read yields zeros, so decode()
 * checks failed() only at a few points and rejects any stream not consumed exactly to its end.
 */
#include "paradox/paradoxstream.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QtEndian>

#include <cstring>

namespace {

const QByteArray kMagic = QByteArrayLiteral("MVPDOX01");
constexpr quint8 kRead = 0;
constexpr quint8 kRefused = 1;
constexpr int kMaxReasonChars = 2000;
constexpr int kMaxNameChars = 64;

// One byte before each value that says how its payload is laid out; Null has no payload.
enum Tag : quint8
{
    Null,
    Integer,
    Real,
    Logical,
    Text,
    Date,
    Time,
    Timestamp,
    Bytes
};

class Writer
{
public:
    Writer() : m_bytes(kMagic) {}
    void u8(quint8 v) { m_bytes.append(char(v)); }
    void u32(quint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        m_bytes.append(b, 4);
    }
    void i64(qint64 v)
    {
        char b[8];
        qToLittleEndian(v, b);
        m_bytes.append(b, 8);
    }
    void f64(double v)
    {
        // The double's bit pattern is sent as a 64-bit integer, so the reverse memcpy in Reader
        // restores it exactly.
        qint64 bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        i64(bits);
    }
    void bytes(const QByteArray& b)
    {
        // Every byte string is preceded by its length as a 32-bit count.
        u32(quint32(b.size()));
        m_bytes.append(b);
    }
    void text(const QString& s) { bytes(s.toUtf8()); }
    void value(const QVariant& v)
    {
        // Only the types listed here survive the trip, and any other QVariant, an invalid one
        // included, goes out as Null. Int is widened to 64 bits, so it comes back as qint64.
        switch (v.typeId()) {
        case QMetaType::LongLong:
        case QMetaType::Int:
            u8(Integer);
            i64(v.toLongLong());
            return;
        case QMetaType::Double:
            u8(Real);
            f64(v.toDouble());
            return;
        case QMetaType::Bool:
            u8(Logical);
            u8(v.toBool() ? 1 : 0);
            return;
        case QMetaType::QString:
            u8(Text);
            text(v.toString());
            return;
        case QMetaType::QDate:
            u8(Date);
            // Dates travel as Julian day numbers, times as milliseconds since midnight and
            // timestamps as milliseconds since the epoch.
            i64(v.toDate().toJulianDay());
            return;
        case QMetaType::QTime:
            u8(Time);
            u32(quint32(v.toTime().msecsSinceStartOfDay()));
            return;
        case QMetaType::QDateTime:
            u8(Timestamp);
            i64(v.toDateTime().toMSecsSinceEpoch());
            return;
        case QMetaType::QByteArray:
            u8(Bytes);
            bytes(v.toByteArray());
            return;
        default:
            u8(Null);
        }
    }
    const QByteArray& result() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// Any read past the end sets the failure flag and yields zeros.
class Reader
{
public:
    explicit Reader(const QByteArray& bytes) : m_bytes(bytes) {}
    bool failed() const { return m_failed; }
    bool atEnd() const { return m_pos == m_bytes.size(); }
    qsizetype remaining() const { return m_bytes.size() - m_pos; }
    void fail() { m_failed = true; }

    // Returns a pointer to the next n bytes and advances past them, or returns nullptr and sets
    // the flag when they are not all there. After one failure every call fails, so no read
    // continues from a position past a bad one.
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
    qint64 i64()
    {
        const char* p = take(8);
        return p ? qFromLittleEndian<qint64>(p) : 0;
    }
    // The declared length is checked against maxBytes before take(), so a forged length is refused
    // without any allocation.
    QByteArray bytes(qint64 maxBytes)
    {
        const quint32 size = u32();
        if (size > maxBytes) {
            m_failed = true;
            return {};
        }
        const char* p = take(qsizetype(size));
        return p ? QByteArray(p, qsizetype(size)) : QByteArray();
    }
    QString text(int maxChars)
    {
        const quint32 size = u32();
        // A text of at most maxChars characters needs at most four UTF-8 bytes per character, so
        // larger byte counts are refused before decoding. The decoded length is then checked
        // exactly.
        if (size > quint32(maxChars) * 4) {
            m_failed = true;
            return {};
        }
        const char* p = take(qsizetype(size));
        if (!p)
            return {};
        QString s = QString::fromUtf8(p, qsizetype(size));
        if (s.size() > maxChars)
            m_failed = true;
        return s;
    }
    QVariant value(const ParadoxLimits& limits)
    {
        // An unknown tag marks the stream as failed, just as a short read does.
        switch (u8()) {
        case Null:
            return {};
        case Integer:
            return i64();
        case Real: {
            const qint64 bits = i64();
            double v = 0;
            std::memcpy(&v, &bits, sizeof v);
            return v;
        }
        case Logical:
            return u8() != 0;
        case Text:
            return text(limits.maxTextChars);
        case Date: {
            const QDate d = QDate::fromJulianDay(i64());
            if (!d.isValid())
                m_failed = true;
            return d;
        }
        case Time: {
            // A count above INT_MAX turns negative in the int cast and yields an invalid time,
            // which fails the stream just as a count past midnight does.
            const QTime t = QTime::fromMSecsSinceStartOfDay(int(u32()));
            if (!t.isValid())
                m_failed = true;
            return t;
        }
        case Timestamp:
            return QDateTime::fromMSecsSinceEpoch(i64(), Qt::UTC);
        case Bytes:
            return bytes(limits.maxBlobBytes);
        }
        m_failed = true;
        return {};
    }

private:
    // This is a reference, so the QByteArray given to the constructor must outlive the Reader.
    const QByteArray& m_bytes;
    qsizetype m_pos = 0;
    bool m_failed = false;
};

} // namespace

// Each row must hold exactly one value per field, because no row length is written and decode()
// reads fieldCount values per row.
QByteArray ParadoxStream::encode(const ParadoxTable& table)
{
    Writer w;
    w.u8(kRead);
    w.u32(quint32(table.codePage));
    w.u32(quint32(table.primaryKeyFields));
    w.u32(quint32(table.fields.size()));
    for (const ParadoxField& field : table.fields) {
        w.text(field.name);
        w.u8(field.type);
        w.u32(quint32(field.size));
    }
    w.u32(quint32(table.rows.size()));
    for (const QVariantList& row : table.rows) {
        for (const QVariant& value : row)
            w.value(value);
    }
    return w.result();
}

QByteArray ParadoxStream::encodeRefusal(const QString& reason)
{
    Writer w;
    w.u8(kRefused);
    // The reason is cut to kMaxReasonChars, the most that decode() accepts.
    w.text(reason.left(kMaxReasonChars));
    return w.result();
}

// *table is cleared first, so on any outcome but Read the caller is left with an empty table.
ParadoxStream::Outcome ParadoxStream::decode(const QByteArray& bytes, const ParadoxLimits& limits,
                                             ParadoxTable* table, QString* text)
{
    *table = ParadoxTable();
    if (!bytes.startsWith(kMagic))
        return Outcome::Garbled;
    Reader r(bytes);
    r.take(kMagic.size());
    const quint8 outcome = r.u8();
    if (outcome == kRefused) {
        *text = r.text(kMaxReasonChars);
        // A refusal counts only when its reason decoded in full, is not empty and nothing follows
        // it.
        return !r.failed() && r.atEnd() && !text->isEmpty() ? Outcome::Refused : Outcome::Garbled;
    }
    if (outcome != kRead)
        return Outcome::Garbled;

    ParadoxTable read;
    // The masks hold the code page to 16 bits and the key-field count to 8, whatever the sender
    // wrote.
    read.codePage = int(r.u32() & 0xFFFF);
    read.primaryKeyFields = int(r.u32() & 0xFF);
    const quint32 fieldCount = r.u32();
    // A table with no fields, or with more than limits.maxFields, is refused before any field is
    // read.
    if (fieldCount == 0 || fieldCount > quint32(limits.maxFields))
        return Outcome::Garbled;
    for (quint32 i = 0; i < fieldCount && !r.failed(); ++i) {
        ParadoxField field;
        field.name = r.text(kMaxNameChars);
        field.type = r.u8();
        field.size = int(r.u32() & 0xFFFF);
        read.fields.append(field);
    }
    const quint32 rowCount = r.u32();
    // Every value takes at least its tag byte: a count the bytes cannot hold is a lie.
    if (r.failed() || rowCount > quint32(limits.maxRows) ||
        qint64(rowCount) * fieldCount > r.remaining())
        return Outcome::Garbled;
    // The row count is already bounded by maxRows and by the bytes remaining, so this reservation
    // cannot exceed what the input could hold.
    read.rows.reserve(rowCount);
    for (quint32 i = 0; i < rowCount && !r.failed(); ++i) {
        QVariantList row;
        row.reserve(fieldCount);
        for (quint32 f = 0; f < fieldCount; ++f)
            row.append(r.value(limits));
        read.rows.append(std::move(row));
    }
    // A failed read inside any row, or bytes left after the last row, makes the whole stream
    // garbled.
    if (r.failed() || !r.atEnd())
        return Outcome::Garbled;
    *table = std::move(read);
    return Outcome::Read;
}
