/*
 * Writes PDF bytes straight to a device. PdfSyntax turns numbers and text into tokens; PdfFile
 * numbers objects, records where each one begins, deflates streams with one reused zlib
 * compressor, and ends with the cross-reference table and trailer. Objects may be reserved before
 * they are written, but finish fails unless every reserved number was written by then. A failed
 * write sets a flag that silences every later put, so callers learn of it only from finish.
 */
#include "report/pdffile.h"

#include <QIODevice>
#include <QString>

#include <zlib.h>

#include <charconv>
#include <cmath>
#include <limits>

namespace {
// Pages of forms are mostly the same few operators: the fast levels of deflate pack them
// nearly as tight as the default one, in a third of the time.
constexpr int kCompression = 3;
} // namespace

int PdfSyntax::formatInteger(char* digits, qint64 value)
{
    return int(std::to_chars(digits, digits + 32, value).ptr - digits);
}

int PdfSyntax::formatNumber(char* digits, double value)
{
    // Rounds to thousandths: 12.3456 gives 12346, written "12.346"; 2.5 gives "2.5"; 3.0004 gives
    // "3"; -0.0004 rounds to 0 and gets no minus.
    qint64 thousandths = std::llround(value * 1000);
    int length = 0;
    if (thousandths < 0) {
        digits[length++] = '-';
        thousandths = -thousandths;
    }
    length += formatInteger(digits + length, thousandths / 1000);
    const int fraction = int(thousandths % 1000);
    if (fraction == 0)
        return length;
    digits[length++] = '.';
    digits[length++] = char('0' + fraction / 100);
    digits[length++] = char('0' + fraction / 10 % 10);
    digits[length++] = char('0' + fraction % 10);
    // The fraction is not zero here, so stripping stops at a nonzero digit and never reaches the
    // dot.
    while (digits[length - 1] == '0')
        --length;
    return length;
}

void PdfSyntax::formatHex4(char* digits, quint32 value)
{
    static const char hex[] = "0123456789ABCDEF";
    // Four uppercase digits of the low 16 bits; higher bits are dropped.
    digits[0] = hex[(value >> 12) & 15];
    digits[1] = hex[(value >> 8) & 15];
    digits[2] = hex[(value >> 4) & 15];
    digits[3] = hex[value & 15];
}

void PdfSyntax::appendTextString(QByteArray& out, const QString& text)
{
    out.append("(\xfe\xff");
    for (const QChar c : text) {
        // Each UTF-16 unit is written as two bytes, high first, and a byte that is a parenthesis
        // or backslash is escaped wherever it falls, so U+0028 becomes 00, backslash, 28.
        for (const char byte : {char(c.unicode() >> 8), char(c.unicode() & 0xff)}) {
            if (byte == '(' || byte == ')' || byte == '\\')
                out.append('\\');
            out.append(byte);
        }
    }
    out.append(')');
}

PdfFile::PdfFile(QIODevice* device) : m_device(device)
{
    // One compressor for every stream of the file: making one per page cost more than the
    // compressing, for the quarter megabyte of tables it allocates and clears each time.
    m_deflate = std::make_unique<z_stream>();
    // Without a compressor every later stream write fails.
    if (deflateInit(m_deflate.get(), kCompression) != Z_OK)
        m_deflate.reset();
    m_offsets.push_back(0); // object 0 heads the free list
    put("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n");
}

PdfFile::~PdfFile()
{
    if (m_deflate)
        deflateEnd(m_deflate.get());
}

bool PdfFile::deflated(QByteArrayView data)
{
    // Resetting keeps the allocated tables between streams.
    if (!m_deflate || deflateReset(m_deflate.get()) != Z_OK)
        return false;
    z_stream& stream = *m_deflate;
    // deflateBound gives room for the whole output, so a single Z_FINISH call must end the stream.
    m_packed.resize(qsizetype(deflateBound(&stream, uLong(data.size()))));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(m_packed.data());
    stream.avail_out = uInt(m_packed.size());
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END)
        return false;
    m_packed.resize(qsizetype(stream.total_out));
    return true;
}

int PdfFile::reserve()
{
    m_offsets.push_back(0);
    return int(m_offsets.size() - 1);
}

void PdfFile::put(const char* bytes, qint64 size)
{
    if (m_failed)
        return;
    if (m_device->write(bytes, size) != size) {
        m_failed = true;
        return;
    }
    m_written += size;
}

void PdfFile::put(QByteArrayView bytes)
{
    put(bytes.data(), bytes.size());
}

void PdfFile::beginObject(int number)
{
    // Offsets are kept in 32 bits; past that the file is marked too large and failed.
    if (m_written > std::numeric_limits<quint32>::max()) {
        m_failed = m_tooLarge = true;
        return;
    }
    m_offsets[size_t(number)] = quint32(m_written);
    QByteArray head;
    PdfSyntax::appendInteger(head, number);
    head.append(" 0 obj\n");
    put(head);
}

void PdfFile::endObject()
{
    put("\nendobj\n");
}

void PdfFile::writeObject(int number, const QByteArray& body)
{
    beginObject(number);
    put(body);
    endObject();
}

void PdfFile::writeStream(int number, const QByteArray& dictionary, QByteArrayView data)
{
    // Nothing of the object is written, so its offset stays 0 and finish fails.
    if (!deflated(data)) {
        m_failed = true;
        return;
    }
    QByteArray head("<<");
    head.append(dictionary);
    head.append("/Length ");
    // /Length is the size after compression.
    PdfSyntax::appendInteger(head, m_packed.size());
    head.append("/Filter/FlateDecode>>\nstream\n");
    beginObject(number);
    put(head);
    put(m_packed);
    put("\nendstream\nendobj\n");
}

bool PdfFile::finish(int catalog, int info)
{
    const qint64 table = m_written;
    QByteArray xref("xref\n0 ");
    PdfSyntax::appendInteger(xref, qint64(m_offsets.size()));
    xref.append("\n0000000000 65535 f \n");
    for (size_t i = 1; i < m_offsets.size(); ++i) {
        // An offset of 0 can only mean unwritten, since the header occupies offset 0.
        if (m_offsets[i] == 0) {
            m_failed = true; // a reserved object was never written
            return false;
        }
        char entry[21];
        // An entry is exactly 20 bytes: a 10-digit offset, generation 00000, n, and a space and
        // newline; snprintf's terminating zero is left out.
        std::snprintf(entry, sizeof entry, "%010u 00000 n \n", unsigned(m_offsets[i]));
        xref.append(entry, 20);
        if (xref.size() >= 65536) { // the table of a long run is written as it is made
            put(xref);
            xref.clear();
        }
    }
    xref.append("trailer\n<</Size ");
    PdfSyntax::appendInteger(xref, qint64(m_offsets.size()));
    xref.append("/Root ");
    PdfSyntax::appendInteger(xref, catalog);
    xref.append(" 0 R/Info ");
    PdfSyntax::appendInteger(xref, info);
    xref.append(" 0 R>>\nstartxref\n");
    // startxref gives the table's offset, taken before the table was written.
    PdfSyntax::appendInteger(xref, table);
    xref.append("\n%%EOF\n");
    put(xref);
    return !m_failed;
}
