/*
 * Packs a row of QVariants into one block of char16_t units and reads values back from it in
 * place. The block starts with a unit holding the value count and a flag for four-byte ends, then
 * one kind unit per value, then one end offset per value, then the body. A value spans from the
 * previous value's end to its own, counted in body units. Builder gathers kinds, ends and body in
 * reusable vectors: reset(), then add() or addUtf8() once per value in order, then take() copies
 * them into a PackedRow. A text is stored one byte per character through PackedText's byte table
 * when every character has a byte, and as UTF-16 otherwise.
 */
#include "data/packedrow.h"

#include <QDataStream>
#include <QDate>
#include <QIODevice>
#include <QStringDecoder>
#include <QTime>

#include <cstring>

namespace {

// Values of other types are kept through QDataStream under this kind.
constexpr std::uint16_t kStreamed = 0x7fff;
// Narrow texts (one byte per character, padded to whole units): an even and an odd count of
// bytes. No type of Qt's has these numbers.
constexpr std::uint16_t kNarrowEven = 0x7ffe;
// A narrow text's byte count is twice its units, less one under kNarrowOdd: three bytes take two
// units and read back as 2 * 2 - 1 = 3.
constexpr std::uint16_t kNarrowOdd = 0x7ffd;

bool isNarrowKind(std::uint16_t kind)
{
    return kind == kNarrowEven || kind == kNarrowOdd;
}

// Copies the value's bits into whole body units: an int takes two, a qint64 or a double four.
template <typename T> void appendRaw(std::vector<char16_t>& body, const T& value)
{
    static_assert(sizeof(T) % sizeof(char16_t) == 0);
    const std::size_t at = body.size();
    body.resize(at + sizeof(T) / sizeof(char16_t));
    std::memcpy(body.data() + at, &value, sizeof(T));
}

// Reads through memcpy, since body units give no alignment for wider types.
template <typename T> T readRaw(const char16_t* at)
{
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
}

void appendBytes(std::vector<char16_t>& body, const QByteArray& bytes)
{
    // One unit holds the odd-length flag, then the bytes padded to whole units.
    const std::size_t at = body.size();
    // Five bytes take 1 + 3 units with flag 1; the spare byte is zero because resize zero-fills
    // new units.
    body.resize(at + 1 + (std::size_t(bytes.size()) + 1) / 2);
    body[at] = char16_t(bytes.size() % 2);
    if (!bytes.isEmpty())
        std::memcpy(body.data() + at + 1, bytes.constData(), std::size_t(bytes.size()));
}

QByteArray readBytes(const char16_t* at, std::uint32_t units)
{
    // Zero units come from a null value kept as kStreamed, which add() closes without a body.
    if (units == 0)
        return {};
    // Undoes appendBytes: four units with flag 1 give (4 - 1) * 2 - 1 = 5 bytes.
    const qsizetype size = qsizetype(units - 1) * 2 - (at[0] ? 1 : 0);
    return QByteArray(reinterpret_cast<const char*>(at + 1), size);
}

} // namespace

// ---- PackedText -----------------------------------------------------------------------

int PackedText::narrowByte(char16_t c)
{
    // ASCII is its own byte, and the three Cyrillic ranges are shifted by subtraction: U+0416
    // gives 0xC0 + 6 = 0xC6, and kWideOf[0xC6] gives it back.
    if (c < 0x80)
        return c;
    if (c >= 0x410 && c <= 0x44F)
        return 0xC0 + (c - 0x410);
    if (c >= 0x400 && c <= 0x40F)
        return 0x80 + (c - 0x400);
    if (c >= 0x450 && c <= 0x45F)
        return 0x90 + (c - 0x450);
    // Only the signs at 0xA0..0xBF need a search, a linear one over their 32 entries of kWideOf.
    for (int b = 0xA0; b < 0xC0; ++b) {
        if (kWideOf[std::size_t(b)] == c)
            return b;
    }
    // -1 makes Builder::addText keep the whole text as UTF-16.
    return -1;
}

void PackedText::copyTo(char16_t* out) const
{
    // A wide text's units are copied as they are; a narrow one is widened byte by byte through
    // kWideOf.
    if (!m_narrow) {
        if (m_size > 0)
            std::memcpy(out, m_wide, std::size_t(m_size) * sizeof(char16_t));
        return;
    }
    for (qsizetype i = 0; i < m_size; ++i)
        out[i] = kWideOf[m_narrow[i]];
}

QString PackedText::toString() const
{
    // The QString gets its own copy of the units, so it does not depend on the row.
    if (!m_narrow)
        return QString(reinterpret_cast<const QChar*>(m_wide), m_size);
    // Left uninitialized because copyTo writes all m_size units.
    QString text(m_size, Qt::Uninitialized);
    copyTo(reinterpret_cast<char16_t*>(text.data()));
    return text;
}

bool PackedText::operator==(QStringView other) const
{
    if (!m_narrow)
        return wide() == other;
    // A narrow text has one byte per UTF-16 unit, so a different length can never match.
    if (other.size() != m_size)
        return false;
    for (qsizetype i = 0; i < m_size; ++i) {
        if (kWideOf[m_narrow[i]] != other.utf16()[i])
            return false;
    }
    return true;
}

// ---- PackedRow ------------------------------------------------------------------------

PackedRow::PackedRow(const QVariantList& values)
{
    // A builder for this row alone, whose scratch vectors are freed on return.
    Builder builder;
    *this = builder.pack(values);
}

// m_data starts null here, so operator= only has to allocate and copy.
PackedRow::PackedRow(const PackedRow& other)
{
    *this = other;
}

PackedRow& PackedRow::operator=(const PackedRow& other)
{
    if (this == &other)
        return *this;
    // Copying an empty row leaves this one empty too, with size() zero.
    if (!other.m_data) {
        m_data.reset();
        return *this;
    }
    // unitCount() covers header and body, so one allocation and one memcpy copy the whole row; the
    // uninitialized block is fully overwritten.
    const std::size_t units = other.unitCount();
    m_data = std::make_unique_for_overwrite<char16_t[]>(units);
    std::memcpy(m_data.get(), other.m_data.get(), units * sizeof(char16_t));
    return *this;
}

std::uint32_t PackedRow::endOf(int slot) const
{
    // Ends follow the count unit and the size() kind units; wide ends take two units each and are
    // read unaligned through readRaw.
    const char16_t* ends = m_data.get() + 1 + size();
    return wideEnds() ? readRaw<std::uint32_t>(ends + 2 * slot) : std::uint32_t(ends[slot]);
}

const char16_t* PackedRow::body() const
{
    // For three values with narrow ends the body starts at unit 1 + 3 + 3 = 7.
    return m_data.get() + 1 + size() + size() * (wideEnds() ? 2 : 1);
}

std::size_t PackedRow::unitCount() const
{
    const int n = size();
    // The last end is the body's length: three values whose last end is 10, with narrow ends, give
    // 1 + 3 + 3 + 10 = 17 units.
    return std::size_t(1 + n + n * (wideEnds() ? 2 : 1)) + (n > 0 ? endOf(n - 1) : 0);
}

bool PackedRow::isText(int slot) const
{
    if (slot < 0 || slot >= size())
        return false;
    const std::uint16_t k = kind(slot);
    // Stripping the null flag lets a null text count as text; narrow kinds are no QString type
    // number and are checked separately.
    return (k & ~kNullFlag) == QMetaType::QString || isNarrowKind(k);
}

PackedText PackedRow::text(int slot) const
{
    if (!isText(slot))
        return {};
    // The value spans from the previous slot's end to its own.
    const std::uint32_t from = begin(slot);
    const auto units = qsizetype(endOf(slot) - from);
    const std::uint16_t k = kind(slot);
    if (isNarrowKind(k))
        return PackedText(reinterpret_cast<const unsigned char*>(body() + from),
                          units * 2 - (k == kNarrowOdd ? 1 : 0));
    // The view points into this row's block, so it stays valid only while the row keeps that
    // block.
    return PackedText(QStringView(body() + from, units));
}

QVariant PackedRow::at(int slot) const
{
    if (slot < 0 || slot >= size())
        return {};
    const std::uint16_t k = kind(slot);
    const std::uint16_t type = k & ~kNullFlag;
    const char16_t* data = body() + begin(slot);
    const std::uint32_t units = endOf(slot) - begin(slot);
    // Narrow kinds never carry the null flag, so a narrow text never reads back as null.
    if (isNarrowKind(k))
        return QVariant(text(slot).toString());
    if (type == QMetaType::QString) {
        // A null text comes back null; an empty one was packed by add() as a narrow text of zero
        // bytes and reads back through the narrow branch.
        if (k & kNullFlag)
            return QVariant(QString());
        return QVariant(QString(reinterpret_cast<const QChar*>(data), qsizetype(units)));
    }
    // Kind zero comes from an invalid QVariant and reads back invalid.
    if (type == QMetaType::UnknownType)
        return {};
    // A null of a known type comes back as a null QVariant of that type, with no body read.
    if (k & kNullFlag)
        return QVariant(QMetaType(type));
    switch (type) {
    case QMetaType::Bool:
        return QVariant(data[0] != 0);
    case QMetaType::Int:
        return QVariant(readRaw<int>(data));
    case QMetaType::UInt:
        return QVariant(readRaw<uint>(data));
    case QMetaType::LongLong:
        return QVariant(readRaw<qlonglong>(data));
    case QMetaType::ULongLong:
        return QVariant(readRaw<qulonglong>(data));
    case QMetaType::Double:
        return QVariant(readRaw<double>(data));
    case QMetaType::QDate:
        return QVariant(QDate::fromJulianDay(readRaw<qint64>(data)));
    case QMetaType::QTime: {
        const int msecs = readRaw<int>(data);
        // -1 marks an invalid time, as add() stores it.
        return QVariant(msecs < 0 ? QTime() : QTime::fromMSecsSinceStartOfDay(msecs));
    }
    case QMetaType::QByteArray:
        return QVariant(readBytes(data, units));
    // Every remaining kind is kStreamed: its bytes hold a whole QVariant as QDataStream wrote it,
    // type included.
    default: {
        QByteArray bytes = readBytes(data, units);
        QDataStream stream(&bytes, QIODevice::ReadOnly);
        QVariant value;
        stream >> value;
        return value;
    }
    }
}

bool PackedRow::equals(int slot, const QVariant& value) const
{
    // Only a QString value takes the in-place path; other values, and texts against non-text
    // slots, go through at().
    if (isText(slot) && value.typeId() == QMetaType::QString) {
        const QString& other = *static_cast<const QString*>(value.constData());
        // A null text equals an empty one, as QVariant compares them.
        return text(slot) == QStringView(other);
    }
    return at(slot) == value;
}

QVariantList PackedRow::toList() const
{
    QVariantList list;
    list.reserve(size());
    for (int i = 0; i < size(); ++i)
        list.append(at(i));
    return list;
}

// ---- PackedRow::Builder ---------------------------------------------------------------

void PackedRow::Builder::reset(int slotCount)
{
    // clear() keeps each vector's capacity, so rows of similar width make no new allocations.
    m_body.clear();
    m_kinds.clear();
    m_ends.clear();
    m_kinds.reserve(std::size_t(slotCount));
    m_ends.reserve(std::size_t(slotCount));
}

PackedRow PackedRow::Builder::pack(const QVariantList& values)
{
    reset(int(values.size()));
    for (const QVariant& value : values)
        add(value);
    return take();
}

void PackedRow::Builder::close(std::uint16_t kind)
{
    // The end is the body's size at closing, so all of a value's units must be appended before
    // close(); a value with no units gets an end equal to its begin.
    m_kinds.push_back(kind);
    m_ends.push_back(std::uint32_t(m_body.size()));
}

void PackedRow::Builder::addUtf8(QByteArrayView utf8)
{
    // Addresses are ASCII and two-byte Cyrillic: those go straight to their narrow bytes.
    // Any other text is decoded whole and packed as a text from a QString is.
    const auto* in = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto size = std::size_t(utf8.size());
    const std::size_t at = m_body.size();
    // Room for one byte per input byte: each ASCII byte and each two-byte sequence yields one
    // byte, so n never exceeds the input size.
    m_body.resize(at + (size + 1) / 2);
    auto* out = reinterpret_cast<unsigned char*>(m_body.data() + at);
    std::size_t n = 0;
    std::size_t i = 0;
    while (i < size) {
        // Eight ASCII bytes at a time: digits, spaces and signs run long in addresses.
        if (i + 8 <= size) {
            std::uint64_t word;
            std::memcpy(&word, in + i, sizeof word);
            // No byte has its top bit set, so all eight are ASCII and copied unchanged.
            if ((word & 0x8080808080808080u) == 0) {
                std::memcpy(out + n, &word, sizeof word);
                n += 8;
                i += 8;
                continue;
            }
        }
        const unsigned char lead = in[i];
        if (lead < 0x80) {
            out[n++] = lead;
            ++i;
            continue;
        }
        // A lead byte at the end, or one without a continuation byte, sends the whole text to the
        // general decoder.
        if (i + 1 == size || (in[i + 1] & 0xc0) != 0x80)
            break;
        const unsigned char next = in[i + 1];
        // Two-byte sequences with other leads are decoded to their character and looked up through
        // narrowByte; leads C0, C1 and those of longer sequences leave for the general decoder.
        int byte;
        // Cyrillic letters straight from their bytes: D0 80..8F is Ѐ..Џ, D0 90..BF А..п,
        // D1 80..8F р..я, D1 90..9F ѐ..џ (the narrow bytes kWideOf gives them).
        if (lead == 0xd0)
            byte = next >= 0x90 ? next + 0x30 : next;
        else if (lead == 0xd1 && next < 0xa0)
            byte = next < 0x90 ? next + 0x70 : next;
        else if (lead < 0xc2 || lead > 0xdf)
            break;
        else
            byte = PackedText::narrowByte(char16_t(((lead & 0x1f) << 6) | (next & 0x3f)));
        if (byte < 0)
            break;
        out[n++] = static_cast<unsigned char>(byte);
        i += 2;
    }
    // All input was consumed, so the narrow bytes stand, trimmed to (n + 1) / 2 units: three
    // Cyrillic letters, a space and two digits are nine bytes giving n = 6, three units,
    // kNarrowEven.
    if (i == size) {
        m_body.resize(at + (n + 1) / 2);
        // Shrinking does not move the data, so out still points into the body, and the spare half
        // of the last unit is zeroed.
        if (n % 2)
            out[n] = 0;
        close(n % 2 ? kNarrowOdd : kNarrowEven);
        return;
    }
    // The partial bytes are dropped and the whole text is decoded from its start; addText may
    // still pack it narrow, for instance when the only stopper was a three-byte character that has
    // a byte among the signs.
    m_body.resize(at);
    // A UTF-8 text never has more UTF-16 units than bytes.
    m_units.resize(size);
    addText(m_units.data(), decodeShortUtf8(utf8, m_units.data()));
}

void PackedRow::Builder::addText(const char16_t* units, std::size_t size)
{
    const std::size_t at = m_body.size();
    // Narrow when every character has a byte: the bytes fill whole units, the last one
    // perhaps half.
    m_body.resize(at + (size + 1) / 2);
    auto* bytes = reinterpret_cast<unsigned char*>(m_body.data() + at);
    bool narrow = true;
    // The loop stops at the first character without a byte; whatever was written is discarded by
    // the resize below.
    for (std::size_t i = 0; i < size && narrow; ++i) {
        const int byte = PackedText::narrowByte(units[i]);
        narrow = byte >= 0;
        bytes[i] = static_cast<unsigned char>(byte);
    }
    // An empty text ends here as narrow, with zero units under kNarrowEven.
    if (narrow) {
        if (size % 2)
            bytes[size] = 0;
        close(size % 2 ? kNarrowOdd : kNarrowEven);
        return;
    }
    // Back to where the text began, then its UTF-16 units unchanged under the QString kind.
    m_body.resize(at);
    m_body.insert(m_body.end(), units, units + size);
    close(QMetaType::QString);
}

std::size_t PackedRow::Builder::decodeShortUtf8(QByteArrayView utf8, char16_t* out)
{
    // Addresses are Latin and Cyrillic letters, one or two bytes each: those are decoded
    // here, which takes a fraction of the general decoder's time at start. Any other text is
    // handed whole to Qt's decoder, so that the result never depends on where it switched.
    const auto* in = reinterpret_cast<const unsigned char*>(utf8.data());
    const qsizetype size = utf8.size();
    char16_t* to = out;
    for (qsizetype i = 0; i < size;) {
        const unsigned char lead = in[i];
        if (lead < 0x80) {
            *to++ = lead;
            ++i;
        } else if (lead >= 0xc2 && lead <= 0xdf && i + 1 < size && (in[i + 1] & 0xc0) == 0x80) {
            *to++ = char16_t(((lead & 0x1f) << 6) | (in[i + 1] & 0x3f));
            i += 2;
        } else {
            // Stateless: a sequence cut at the end is a bad character, not one waiting for
            // more.
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            // Everything written so far is overwritten: Qt's decoder starts again at out with the
            // whole input.
            QChar* start = reinterpret_cast<QChar*>(out);
            // appendToBuffer returns the end of what it wrote, so the difference is the count of
            // units.
            return std::size_t(decoder.appendToBuffer(start, utf8) - start);
        }
    }
    return std::size_t(to - out);
}

void PackedRow::Builder::add(const QVariant& value)
{
    const int type = value.typeId();
    if (type == QMetaType::QString) {
        const QString& text = *static_cast<const QString*>(value.constData());
        if (text.isNull()) {
            // A null text takes no body units.
            close(QMetaType::QString | kNullFlag);
            return;
        }
        // Through a view: QString::utf16() would make a null text an allocated empty one.
        const QStringView units(text);
        addText(units.utf16(), std::size_t(units.size()));
        return;
    }
    if (type == QMetaType::UnknownType) {
        close(QMetaType::UnknownType);
        return;
    }
    if (value.isNull()) {
        // Type numbers of kStreamed or more do not fit beside the flag, so such nulls are kept as
        // a bare kStreamed with no body.
        close(type < kStreamed ? std::uint16_t(type | kNullFlag) : kStreamed);
        return;
    }
    switch (type) {
    case QMetaType::Bool:
        // A bool takes one unit, 0 or 1.
        m_body.push_back(value.toBool() ? 1 : 0);
        break;
    case QMetaType::Int:
        appendRaw(m_body, value.toInt());
        break;
    case QMetaType::UInt:
        appendRaw(m_body, value.toUInt());
        break;
    case QMetaType::LongLong:
        appendRaw(m_body, value.toLongLong());
        break;
    case QMetaType::ULongLong:
        appendRaw(m_body, value.toULongLong());
        break;
    case QMetaType::Double:
        appendRaw(m_body, value.toDouble());
        break;
    case QMetaType::QDate:
        // A date as its Julian day, in four units.
        appendRaw(m_body, value.toDate().toJulianDay());
        break;
    case QMetaType::QTime: {
        const QTime time = value.toTime();
        // An invalid time is kept as -1, which no valid time of day produces.
        appendRaw(m_body, time.isValid() ? time.msecsSinceStartOfDay() : -1);
        break;
    }
    case QMetaType::QByteArray:
        appendBytes(m_body, value.toByteArray());
        break;
    // Every other type goes through QDataStream with its type written into the bytes, so the kind
    // is kStreamed whatever the type number.
    default: {
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream << value;
        appendBytes(m_body, bytes);
        // Returns here because the close() below would record the type number instead.
        close(kStreamed);
        return;
    }
    }
    close(std::uint16_t(type));
}

PackedRow PackedRow::Builder::take() const
{
    const std::size_t n = m_kinds.size();
    // Ends only grow, so the last is the largest: a body of 70000 units exceeds 0xffff and makes
    // every end two units.
    const bool wide = !m_ends.empty() && m_ends.back() > 0xffff;
    const std::size_t header = 1 + n + n * (wide ? 2 : 1);
    PackedRow row;
    row.m_data = std::make_unique_for_overwrite<char16_t[]>(header + m_body.size());
    char16_t* data = row.m_data.get();
    // The count shares the first unit with the wide flag and is read back through the low 15 bits.
    data[0] = char16_t(n) | (wide ? kWideEnds : 0);
    for (std::size_t i = 0; i < n; ++i)
        data[1 + i] = m_kinds[i];
    char16_t* ends = data + 1 + n;
    for (std::size_t i = 0; i < n; ++i) {
        if (wide)
            std::memcpy(ends + 2 * i, &m_ends[i], sizeof(std::uint32_t));
        else
            ends[i] = char16_t(m_ends[i]);
    }
    // A body that is empty because every value is null or invalid needs no copy.
    if (!m_body.empty())
        std::memcpy(data + header, m_body.data(), m_body.size() * sizeof(char16_t));
    return row;
}
