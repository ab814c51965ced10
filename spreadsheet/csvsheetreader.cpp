/*
 * Turns the bytes of a delimited text file into sheet cells: read checks the size, picks an
 * encoding from a byte order mark or from whether the bytes are valid UTF-8, decodes, rejects text
 * holding NUL, guesses the delimiter from a sample, then fills the sheet row by row. parse is the
 * one splitter, used both to score candidate delimiters and to fill the sheet, and its callback
 * can stop it early.
 */
#include "spreadsheet/csvsheetreader.h"

#include "spreadsheet/sheetdata.h"
#include "spreadsheet/sheetreaderror.h"

#include <QStringDecoder>

#include <array>
#include <functional>

namespace {

// Windows-1251 bytes 0x80-0xBF; 0xC0-0xFF are А-я in order. 0x98 is unassigned.
// clang-format off
constexpr std::array<char16_t, 64> kCp1251High = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,
};
// clang-format on

// Splits text into records of fields (RFC 4180, lenient about stray quotes). The sink
// returns false to stop.
void parse(QStringView text, QChar delimiter, const std::function<bool(QStringList&& fields)>& sink,
           int maxFieldChars)
{
    QStringList fields;
    QString field;
    bool quoted = false;    // inside quotes
    bool wasQuoted = false; // the field began with a quote
    const qsizetype n = text.size();
    // Characters past maxFieldChars are dropped silently, so an overlong field is kept truncated
    // and parsing goes on.
    auto addChar = [&](QChar c) {
        if (field.size() < maxFieldChars)
            field.append(c);
    };
    auto endField = [&] {
        fields.append(std::move(field));
        field = QString();
        wasQuoted = false;
    };
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        // Inside quotes, delimiters and line breaks are field text; a doubled quote gives one
        // quote, a single one closes the quotes, and later characters still join the same field.
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < n && text[i + 1] == u'"') {
                    addChar(c);
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                addChar(c);
            }
            continue;
        }
        // A quote opens quotes only as a field's first character; elsewhere, or after the field
        // was already quoted, it is a literal character.
        if (c == u'"' && field.isEmpty() && !wasQuoted) {
            quoted = true;
            wasQuoted = true;
        } else if (c == delimiter) {
            endField();
        } else if (c == u'\r' || c == u'\n') {
            // CR LF is one line end, a lone CR or LF one each, so a blank line gives a record of
            // one empty field.
            if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                ++i;
            endField();
            if (!sink(std::move(fields)))
                return;
            fields = QStringList();
        } else {
            addChar(c);
        }
    }
    // A last record without a line break is still sent; text ending in a line break sends no extra
    // empty record.
    if (!field.isEmpty() || !fields.isEmpty() || wasQuoted) {
        endField();
        sink(std::move(fields));
    }
}

bool allDigits(const QString& text)
{
    // "00123" passes and becomes 123; "123456", "-5" and "1.5" stay text.
    if (text.isEmpty() || text.size() > 5)
        return false;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

} // namespace

CsvSheetReader::Encoding CsvSheetReader::detectEncoding(const QByteArray& bytes)
{
    // A byte order mark decides outright; otherwise bytes that decode as UTF-8 without error,
    // plain ASCII and empty input included, are UTF-8 and anything else is Windows-1251.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return Encoding::Utf8;
    if (bytes.startsWith("\xFF\xFE"))
        return Encoding::Utf16LE;
    if (bytes.startsWith("\xFE\xFF"))
        return Encoding::Utf16BE;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString probe = utf8.decode(bytes);
    Q_UNUSED(probe);
    return utf8.hasError() ? Encoding::Windows1251 : Encoding::Utf8;
}

QString CsvSheetReader::decode(const QByteArray& bytes, Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf8: {
        QStringDecoder d(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInvalidToNull);
        // The mark is stripped only if present, since UTF-8 is also chosen without one; invalid
        // sequences become NUL, which read rejects.
        return d.decode(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
    }
    case Encoding::Utf16LE:
        // UTF-16 is chosen only from its mark, so the first two bytes are always the mark.
        return QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.mid(2));
    case Encoding::Utf16BE:
        return QStringDecoder(QStringDecoder::Utf16BE).decode(bytes.mid(2));
    case Encoding::Windows1251: {
        // Each byte gives exactly one character, so the string is sized to the byte count and
        // filled in place; 0xC0 gives U+0410, 0xC1 U+0411.
        QString text(bytes.size(), Qt::Uninitialized);
        QChar* out = text.data();
        for (const char ch : bytes) {
            const auto b = static_cast<unsigned char>(ch);
            if (b < 0x80)
                *out++ = QChar(b);
            else if (b < 0xC0)
                *out++ = QChar(kCp1251High[b - 0x80]);
            else
                *out++ = QChar(char16_t(0x0410 + (b - 0xC0)));
        }
        return text;
    }
    }
    return {};
}

QChar CsvSheetReader::detectDelimiter(const QString& text)
{
    // The candidate that splits the first records into the same number of fields (more
    // than one) wins; ';' first, as the Russian spreadsheet programs write it, then tab.
    const std::array<QChar, 3> candidates = {u';', u'\t', u','};
    // At most 64K characters and 20 counted records are parsed per candidate, with fields capped
    // at 1024 characters.
    QStringView head = QStringView(text).left(64 * 1024);
    QChar best = candidates[0];
    int bestScore = -1;
    for (const QChar delimiter : candidates) {
        QList<int> counts;
        parse(
            head, delimiter,
            [&](QStringList&& fields) {
                // Records of one empty field, such as blank lines, are not counted.
                bool blank = true;
                for (const QString& f : fields)
                    blank = blank && f.isEmpty();
                if (!blank || fields.size() > 1)
                    counts.append(int(fields.size()));
                return counts.size() < 20;
            },
            1024);
        if (counts.size() > 1 && text.size() > head.size())
            counts.removeLast(); // the record cut at the end of the sample
        if (counts.isEmpty())
            continue;
        const int first = counts.first();
        bool consistent = first > 1;
        int total = 0;
        for (int c : counts) {
            consistent = consistent && c == first;
            total += c - 1;
        }
        // Consistent splitting outweighs any number of stray occurrences.
        const int score = (consistent ? 1000000 : 0) + total;
        // Example: three records split by ';' into 4 fields each score 1000009; ',' splitting them
        // 2, 3, 2 scores 4. A candidate adding no fields never wins, ties keep the earlier one,
        // and with no winner the result is ';'.
        if (score > bestScore && total > 0) {
            bestScore = score;
            best = delimiter;
        }
    }
    return best;
}

bool CsvSheetReader::read(const QByteArray& bytes, const ReadLimits& limits, SheetData* sheet,
                          QString* error)
{
    sheet->clear();
    if (bytes.size() > limits.maxFileBytes) {
        *error = QStringLiteral("файл слишком велик");
        return false;
    }
    const Encoding encoding = detectEncoding(bytes);
    const QString text = decode(bytes, encoding);
    // A NUL character, from a zero byte in any encoding or an invalid sequence in UTF-8 with a
    // mark, marks the file as not text.
    if (text.contains(QChar(0)) || (encoding == Encoding::Utf8 && bytes.contains('\0'))) {
        *error = QStringLiteral("это не текстовый файл с разделителями");
        return false;
    }
    const QChar delimiter = detectDelimiter(text);
    int row = 0;
    bool tooMany = false;
    parse(
        text, delimiter,
        [&](QStringList&& fields) {
            ++row;
            // Rows and columns count from 1; once setCell refuses a cell, parsing stops and the
            // partly filled sheet is cleared.
            for (int c = 0; c < fields.size(); ++c) {
                SheetCell cell;
                cell.text = std::move(fields[c]);
                // A spreadsheet program opening the file would take these as numbers.
                if (allDigits(cell.text)) {
                    cell.number = true;
                    cell.value = cell.text.toDouble();
                }
                if (!sheet->setCell(row, c + 1, std::move(cell), limits.maxRows)) {
                    tooMany = true;
                    return false;
                }
            }
            return true;
        },
        limits.maxCellChars);
    if (tooMany) {
        sheet->clear();
        *error = SheetText::tooManyRows(limits.maxRows);
        return false;
    }
    return true;
}
