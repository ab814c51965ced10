/*
 * Decodes one Paradox data table and its memo file into rows of QVariant values. read() runs the
 * header check first, which also walks the block chain. It then opens the file with pxlib, using
 * it only for the field list and for decoding single values. The records themselves are read
 * straight from the blocks the check recorded and cut into fields by size. RecordDecoder turns
 * each stored value into a Qt type or a fault, taking memo and picture contents from
 * ParadoxMemoFile. The first fault stops the read.
 */
#include "paradox/paradoxfilereader.h"

#include "paradox/paradoxcodepage.h"
#include "paradox/paradoxheader.h"
#include "paradox/paradoxmemofile.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTime>

// pxlib's header declares its C functions without extern "C".
extern "C" {
#include <paradox.h>
}

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

// pxlib reports through a callback; the first message is kept for the refusal.
void noteError(pxdoc_t*, int, const char* message, void* data)
{
    // data is the QString that read() passes to PX_new3; any later messages are dropped.
    auto* first = static_cast<QString*>(data);
    if (first->isEmpty())
        *first = QString::fromLocal8Bit(message).trimmed();
}

struct DocDeleter
{
    // Used by the unique_ptr in read(), so every early return closes and frees pxlib's document.
    void operator()(pxdoc_t* doc) const
    {
        PX_close(doc);
        PX_delete(doc);
    }
};

// Bytes fields are stored inside the record and do not need the .MB file.
bool hasBlobFields(const ParadoxTable& table)
{
    for (const ParadoxField& field : table.fields) {
        switch (field.type) {
        case ParadoxType::Memo:
        case ParadoxType::FormattedMemo:
        case ParadoxType::Blob:
        case ParadoxType::Ole:
        case ParadoxType::Graphic:
            return true;
        default:
            break;
        }
    }
    return false;
}

// The memo file is the table's name with .MB, in whatever letter case it was copied.
QString blobFile(const QString& path)
{
    // The folder is searched without regard to case, so «KLIENT.DB» finds «klient.mb»; an empty
    // result means there is no such file.
    const QFileInfo info(path);
    const QString wanted = info.completeBaseName() + QStringLiteral(".mb");
    const QStringList names = info.dir().entryList(QDir::Files);
    for (const QString& name : names) {
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            return info.dir().filePath(name);
    }
    return {};
}

// Fixed-size fields: pxlib decodes the stored form (sign bit flipped, big-endian).
class RecordDecoder
{
public:
    // Nothing is owned: the document, code page, limits and memo file must outlive the decoder, as
    // they do in read(). memo is null when the table has no blob fields.
    RecordDecoder(pxdoc_t* doc, const ParadoxCodePage& codePage, const ParadoxLimits& limits,
                  const ParadoxMemoFile* memo)
        : m_doc(doc), m_codePage(codePage), m_limits(limits), m_memo(memo)
    {}

    // Returns true with *out left untouched for an empty value, and read() stores that as null. A
    // pxlib getter that yields nothing also leaves *out empty. Returns false only with *fault set.
    bool value(const ParadoxField& field, char* data, QVariant* out, QString* fault)
    {
        // An empty value is all zero bytes; pxlib reads those as the smallest number.
        if (std::all_of(data, data + field.size, [](char c) { return c == 0; }))
            return true;
        switch (field.type) {
        // Text ends at the first zero byte or at the field's size and is decoded with the header's
        // code page, not by pxlib.
        case ParadoxType::Alpha: {
            int length = 0;
            while (length < field.size && data[length] != '\0')
                ++length;
            *out = length ? QVariant(m_codePage.decode(QByteArrayView(data, length))) : QVariant();
            return true;
        }
        case ParadoxType::Short: {
            short v = 0;
            if (PX_get_data_short(m_doc, data, field.size, &v) > 0)
                *out = qint64(v);
            return true;
        }
        case ParadoxType::Long:
        case ParadoxType::AutoIncrement: {
            long v = 0;
            if (PX_get_data_long(m_doc, data, field.size, &v) > 0)
                *out = qint64(v);
            return true;
        }
        case ParadoxType::Date: {
            long v = 0;
            if (PX_get_data_long(m_doc, data, field.size, &v) > 0) {
                // Days counted from 1 January of the year 1 (day 1).
                const QDate date = QDate::fromJulianDay(qint64(v) + 1721425);
                // A day count outside QDate's range gives an invalid date, which refuses the
                // record.
                if (!date.isValid()) {
                    *fault = QStringLiteral("неверная дата");
                    return false;
                }
                *out = date;
            }
            return true;
        }
        case ParadoxType::Time: {
            long v = 0;
            if (PX_get_data_long(m_doc, data, field.size, &v) > 0) {
                // Milliseconds since midnight, so 0 to 86399999: 45000000 is 12:30:00.
                if (v < 0 || v >= 86400000) {
                    *fault = QStringLiteral("неверное время");
                    return false;
                }
                *out = QTime::fromMSecsSinceStartOfDay(int(v));
            }
            return true;
        }
        case ParadoxType::Timestamp: {
            double v = 0;
            if (PX_get_data_double(m_doc, data, field.size, &v) > 0) {
                // Milliseconds from the start of day 1 of the year 1.
                const double days = std::floor(v / 86400000.0);
                // With v = 2 × 86400000 + 5000, days is 2 and ms is 5000. NaN, infinity, and days
                // before 1 or past 4000000 are refused.
                if (!std::isfinite(v) || days < 1 || days > 4000000) {
                    *fault = QStringLiteral("неверные дата и время");
                    return false;
                }
                const QDate date = QDate::fromJulianDay(qint64(days) + 1721425);
                const int ms = int(v - days * 86400000.0);
                *out = QDateTime(date, QTime::fromMSecsSinceStartOfDay(ms), Qt::UTC);
            }
            return true;
        }
        case ParadoxType::Currency:
        case ParadoxType::Number: {
            double v = 0;
            if (PX_get_data_double(m_doc, data, field.size, &v) > 0)
                *out = v;
            return true;
        }
        case ParadoxType::Logical: {
            char v = 0;
            if (PX_get_data_byte(m_doc, data, field.size, &v) > 0)
                *out = v != 0;
            return true;
        }
        // pxlib returns BCD as text, kept as a Latin-1 string for the field map's integral() to
        // parse. The buffer is released through the document's own free function even when the
        // getter fails.
        case ParadoxType::Bcd: {
            char* text = nullptr;
            if (PX_get_data_bcd(m_doc, reinterpret_cast<unsigned char*>(data), field.size, &text) >
                    0 &&
                text) {
                *out = QString::fromLatin1(text);
            }
            if (text)
                m_doc->free(m_doc, text);
            return true;
        }
        // Kept raw at the field's full size, trailing zero bytes included.
        case ParadoxType::Bytes: {
            *out = QByteArray(data, field.size);
            return true;
        }
        case ParadoxType::Memo:
        case ParadoxType::FormattedMemo:
        case ParadoxType::Blob:
        case ParadoxType::Ole:
        case ParadoxType::Graphic:
            return blob(field, data, out, fault);
        }
        *fault = QStringLiteral("поле «%1» неизвестного типа").arg(field.name);
        return false;
    }

private:
    bool blob(const ParadoxField& field, char* data, QVariant* out, QString* fault)
    {
        // Memo kinds are limited by maxTextChars and decoded as text. Blob, Ole and Graphic are
        // limited by maxBlobBytes and kept as bytes.
        const bool text =
            field.type == ParadoxType::Memo || field.type == ParadoxType::FormattedMemo;
        QByteArray bytes;
        bool isNull = true;
        if (!m_memo) {
            *fault = QStringLiteral("нет файла memo для поля «%1»").arg(field.name);
            return false;
        }
        if (!m_memo->value(QByteArrayView(data, field.size),
                           text ? m_limits.maxTextChars : m_limits.maxBlobBytes, &bytes, &isNull,
                           fault)) {
            *fault = QStringLiteral("поле «%1»: %2").arg(field.name, *fault);
            return false;
        }
        // A null memo reference leaves the value empty, like an all-zero field.
        if (isNull)
            return true;
        // A picture is kept behind a header of 8 bytes of its own.
        if (field.type == ParadoxType::Graphic)
            bytes.remove(0, 8);
        *out = text ? QVariant(m_codePage.decode(bytes)) : QVariant(bytes);
        return true;
    }

    pxdoc_t* m_doc;
    const ParadoxCodePage& m_codePage;
    const ParadoxLimits& m_limits;
    const ParadoxMemoFile* m_memo;
};

} // namespace

// The table is reset first. On failure the caller holds at most a partly filled table, never the
// previous one.
bool ParadoxFileReader::read(const QString& path, const ParadoxLimits& limits, ParadoxTable* table,
                             QString* reason)
{
    *table = ParadoxTable();
    ParadoxHeader header;
    if (!ParadoxHeader::check(path, limits, &header, reason))
        return false;
    const ParadoxCodePage codePage(header.codePage);
    if (!codePage.isKnown()) {
        *reason = QStringLiteral("кодовая страница %1 не поддерживается (ожидается 866 или 1251)")
                      .arg(header.codePage);
        return false;
    }

    // pxError is declared before doc, so it is destroyed after it: pxlib's callback may write into
    // it until the document is closed.
    QString pxError;
    std::unique_ptr<pxdoc_t, DocDeleter> doc(
        PX_new3(noteError, nullptr, nullptr, nullptr, &pxError));
    if (!doc) {
        *reason = QStringLiteral("нет памяти для чтения таблицы");
        return false;
    }
    if (PX_open_file(doc.get(), QFile::encodeName(path).constData()) < 0) {
        *reason = QStringLiteral("повреждён заголовок: %1").arg(pxError);
        return false;
    }
    const int fieldCount = PX_get_num_fields(doc.get());
    const pxfield_t* fields = PX_get_fields(doc.get());
    // pxlib must see the same number of fields as the header check.
    if (fieldCount != header.fields || !fields) {
        *reason = QStringLiteral("повреждено описание полей");
        return false;
    }
    int recordSize = 0;
    for (int i = 0; i < fieldCount; ++i) {
        ParadoxField field;
        field.name =
            fields[i].px_fname ? codePage.decode(QByteArrayView(fields[i].px_fname)) : QString();
        field.type = quint8(fields[i].px_ftype);
        field.size = fields[i].px_flen;
        if (field.name.isEmpty() || field.size <= 0) {
            *reason = QStringLiteral("повреждено описание поля %1").arg(i + 1);
            return false;
        }
        recordSize += field.size;
        table->fields.append(field);
    }
    // Records are split below by adding up field sizes, so a mismatch would shift every later
    // field.
    if (recordSize != header.recordSize) {
        *reason = QStringLiteral("размер записи (%1 байт) не равен сумме полей (%2 байт)")
                      .arg(header.recordSize)
                      .arg(recordSize);
        return false;
    }
    table->codePage = header.codePage;
    table->primaryKeyFields = header.primaryKeyFields;

    ParadoxMemoFile memo;
    bool hasMemo = false;
    // The .MB file is opened only for memo and picture fields, under the same byte limit as the
    // table.
    if (hasBlobFields(*table)) {
        const QString mb = blobFile(path);
        if (mb.isEmpty()) {
            *reason = QStringLiteral("нет файла «%1.MB» с полями memo")
                          .arg(QFileInfo(path).completeBaseName());
            return false;
        }
        QString fault;
        if (!memo.open(mb, limits.maxFileBytes, &fault)) {
            *reason = QStringLiteral("файл «%1»: %2").arg(QFileInfo(mb).fileName(), fault);
            return false;
        }
        hasMemo = true;
    }

    RecordDecoder decoder(doc.get(), codePage, limits, hasMemo ? &memo : nullptr);
    // The records are taken from the blocks the header check walked: pxlib finds a record
    // by walking the chain from its start each time, which is quadratic in the table's size.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *reason = QStringLiteral("файл не открывается: %1").arg(file.errorString());
        return false;
    }
    table->rows.reserve(qsizetype(header.records));
    int number = 0;
    // Each block's records lie together after its six-byte header. number counts from 1 across all
    // blocks, for the messages.
    for (const ParadoxHeader::Block& block : std::as_const(header.blocks)) {
        QByteArray bytes;
        if (file.seek(block.records))
            bytes = file.read(qint64(block.count) * header.recordSize);
        if (bytes.size() != qsizetype(block.count) * header.recordSize) {
            *reason = QStringLiteral("файл обрезан на записи %1").arg(number + 1);
            return false;
        }
        for (int r = 0; r < block.count; ++r) {
            ++number;
            QVariantList row;
            row.reserve(fieldCount);
            char* at = bytes.data() + qsizetype(r) * header.recordSize;
            for (const ParadoxField& field : std::as_const(table->fields)) {
                QVariant value;
                QString fault;
                if (!decoder.value(field, at, &value, &fault)) {
                    *reason = QStringLiteral("запись %1: %2").arg(number).arg(fault);
                    return false;
                }
                row.append(std::move(value));
                // The field sizes add up to recordSize, so at ends exactly at the next record.
                at += field.size;
            }
            table->rows.append(std::move(row));
        }
    }
    return true;
}
