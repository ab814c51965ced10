#pragma once

#include <QByteArray>
#include <QList>

#include <memory>
#include <vector>

struct z_stream_s;

class QIODevice;

// Appends PDF tokens to a byte array or string. Numbers get at most three decimals: a
// thousandth of a device pixel at the resolution pages are written in is far below anything a
// printer shows.
namespace PdfSyntax {
// The token into `digits` (room for 32); its length.
int formatNumber(char* digits, double value);
int formatInteger(char* digits, qint64 value);
void formatHex4(char* digits, quint32 value);

template <typename Bytes> void appendNumber(Bytes& out, double value)
{
    char digits[32];
    out.append(digits, formatNumber(digits, value));
}
template <typename Bytes> void appendInteger(Bytes& out, qint64 value)
{
    char digits[32];
    out.append(digits, formatInteger(digits, value));
}
template <typename Bytes> void appendHex4(Bytes& out, quint32 value)
{
    char digits[4];
    formatHex4(digits, value);
    out.append(digits, 4);
}
// A text string as UTF-16 with its byte order mark, escaped as a literal string.
void appendTextString(QByteArray& out, const QString& text);
} // namespace PdfSyntax

// The object layer of a PDF file: numbered objects written as they come, streams compressed,
// and the cross-reference table and trailer at the end. Callers write the objects' bodies.
class PdfFile
{
public:
    explicit PdfFile(QIODevice* device);
    ~PdfFile();
    PdfFile(const PdfFile&) = delete;
    PdfFile& operator=(const PdfFile&) = delete;

    // A number for an object that is written later; references to it may be written at once.
    int reserve();
    // Writes object `number` whose body is `body` (a dictionary, an array, a number).
    void writeObject(int number, const QByteArray& body);
    // The same for a long body, written in parts between the two.
    void beginObject(int number);
    void write(QByteArrayView part) { put(part); }
    void endObject();
    // Writes a stream object, deflated: `dictionary` holds the entries other than /Length and
    // /Filter, without the surrounding << >>.
    void writeStream(int number, const QByteArray& dictionary, QByteArrayView data);
    // Writes the cross-reference table and the trailer. False when the device refused a write.
    bool finish(int catalog, int info);

    // The file outgrew the 4 GiB its table can address here.
    bool tooLarge() const { return m_tooLarge; }

private:
    bool deflated(QByteArrayView data); // into m_packed
    void put(QByteArrayView bytes);
    void put(const char* bytes, qint64 size);

    QIODevice* m_device;
    qint64 m_written = 0;
    bool m_failed = false;
    bool m_tooLarge = false;
    // By object number; 0 until written (the header is at 0). Four bytes an object keep the
    // table small for a run of a hundred thousand pages.
    std::vector<quint32> m_offsets;
    std::unique_ptr<z_stream_s> m_deflate;
    QByteArray m_packed;
};
