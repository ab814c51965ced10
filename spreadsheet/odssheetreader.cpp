/*
 * Reads the table an OpenDocument spreadsheet was last showing into a SheetData. read() checks the
 * zip package and keeps content.xml and settings.xml. ActiveTableName then takes the active
 * table's name from settings.xml. TableCells streams content.xml through liborcus's
 * namespace-aware SAX parser, following the table, row and cell nesting by depth. It writes each
 * cell's shown text into the sheet, copied over every repeated row and column. If the named table
 * is not read, the content is parsed again for the first table. Any failure becomes a Russian
 * message and leaves the sheet empty.
 */
#include "spreadsheet/odssheetreader.h"

#include "spreadsheet/sheetdata.h"
#include "spreadsheet/sheetreaderror.h"
#include "spreadsheet/zippackage.h"

#include <QRegularExpression>

#include <orcus/sax_ns_parser.hpp>
#include <orcus/xml_namespace.hpp>

#include <algorithm>
#include <exception>
#include <string>
#include <string_view>

namespace {

// Elements and attributes are matched against these namespace names, so any prefix a file binds to
// them works.
constexpr std::string_view kOffice = "urn:oasis:names:tc:opendocument:xmlns:office:1.0";
constexpr std::string_view kTable = "urn:oasis:names:tc:opendocument:xmlns:table:1.0";
constexpr std::string_view kText = "urn:oasis:names:tc:opendocument:xmlns:text:1.0";
constexpr std::string_view kDrawing = "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0";
constexpr std::string_view kConfig = "urn:oasis:names:tc:opendocument:xmlns:config:1.0";
// The row count of a sheet. It also caps repeat counts and the column position.
constexpr qint64 kSheetRows = 1048576;

std::string_view nsOf(orcus::xmlns_id_t ns)
{
    // No namespace comes as a null id; it becomes an empty view so it can be compared like any
    // other.
    return ns ? std::string_view(ns) : std::string_view();
}

// Handlers share the parser's callbacks that carry nothing for them.
struct IgnoredDeclarations
{
    void doctype(const orcus::sax::doctype_declaration&) {}
    void start_declaration(std::string_view) {}
    void end_declaration(std::string_view) {}
    void attribute(std::string_view, std::string_view) {}
};

// Each parse gets a fresh namespace repository. The parser throws on malformed XML, and the
// callers in read() catch it.
template <class Handler> void parse(const QByteArray& xml, Handler& handler)
{
    orcus::xmlns_repository repository;
    orcus::xmlns_context context = repository.create_context();
    orcus::sax_ns_parser<Handler> parser(xml.constData(), size_t(xml.size()), context, handler);
    parser.parse();
}

// settings.xml: the name of the sheet shown when the file was saved.
class ActiveTableName : public IgnoredDeclarations
{
public:
    using IgnoredDeclarations::attribute;
    // Keeps config:name of the element about to start; start_element reads it and clears it.
    void attribute(const orcus::sax_ns_parser_attribute& attribute)
    {
        if (nsOf(attribute.ns) == kConfig && attribute.name == "name")
            m_itemName.assign(attribute.value);
    }
    void start_element(const orcus::sax_ns_parser_element& element)
    {
        // Only the text of the first config-item named ActiveTable is collected; once it closes,
        // m_found stops later items from being read.
        m_inActive = !m_found && nsOf(element.ns) == kConfig && element.name == "config-item" &&
                     m_itemName == "ActiveTable";
        m_itemName.clear();
    }
    void end_element(const orcus::sax_ns_parser_element&)
    {
        if (m_inActive)
            m_found = true;
        m_inActive = false;
    }
    void characters(std::string_view text, bool)
    {
        // Each chunk is cut to 1024 bytes, and appending stops once the name reaches 1024 bytes.
        if (m_inActive && m_name.size() < 1024)
            m_name.append(text.substr(0, 1024));
    }
    std::string name() const { return m_name; }

private:
    std::string m_itemName, m_name;
    bool m_inActive = false, m_found = false;
};

// content.xml: the cells of one table, as they are shown.
class TableCells : public IgnoredDeclarations
{
public:
    // Reads the table named `wanted`, or the first one when `wanted` is empty.
    TableCells(std::string wanted, const ReadLimits& limits, SheetData* sheet)
        : m_wanted(std::move(wanted)), m_limits(limits), m_sheet(sheet),
          m_maxBytes(size_t(limits.maxCellChars) * 4)
    {}

    // True only when a chosen table was read to its end tag, since m_done is set when that table
    // closes.
    bool foundTable() const { return m_tables > 0 && m_done; }

    using IgnoredDeclarations::attribute;
    void attribute(const orcus::sax_ns_parser_attribute& a)
    {
        const std::string_view ns = nsOf(a.ns);
        if (ns == kTable) {
            // Row and column repeats share one field. A value that does not parse reads as 0 and
            // is clamped to 1; large values are held to kSheetRows.
            if (a.name == "name")
                m_attr.name.assign(a.value);
            else if (a.name == "number-rows-repeated" || a.name == "number-columns-repeated")
                m_attr.repeat = std::clamp<qint64>(
                    QByteArray(a.value.data(), qsizetype(a.value.size())).toLongLong(), 1,
                    kSheetRows);
        } else if (ns == kOffice) {
            if (a.name == "value-type")
                m_attr.type.assign(a.value);
            else if (a.name == "value" || a.name == "date-value" || a.name == "time-value" ||
                     a.name == "boolean-value")
                m_attr.value.assign(a.value.substr(0, 256));
            else if (a.name == "string-value") {
                // Kept up to the cell byte limit. hasStringValue tells an empty string-value apart
                // from none at all.
                m_attr.stringValue.assign(a.value.substr(0, m_maxBytes));
                m_attr.hasStringValue = true;
            }
        } else if (ns == kText && a.name == "c") {
            // The c attribute of text:s counts spaces. It is clamped to 1..m_maxBytes so that a
            // huge count cannot build an oversized string.
            m_attr.repeat = std::clamp<qint64>(
                QByteArray(a.value.data(), qsizetype(a.value.size())).toLongLong(), 1,
                qint64(m_maxBytes));
        }
    }

    void start_element(const orcus::sax_ns_parser_element& element)
    {
        ++m_depth;
        const std::string_view ns = nsOf(element.ns);
        // Attributes are taken and reset for every element, skipped or not, so those of one
        // element never reach the next.
        const Attributes attr = std::move(m_attr);
        m_attr = Attributes();
        if (m_skipDepth)
            return;
        if (m_cellDepth) {
            startInCell(ns, element.name, attr);
        } else if (ns == kOffice && element.name == "spreadsheet") {
            m_spreadsheetDepth = m_depth;
        } else if (ns == kTable && element.name == "table") {
            // Only the spreadsheet's own tables are sheets; those of DDE links are not.
            if (m_tableDepth == 0 && !m_done && m_depth == m_spreadsheetDepth + 1) {
                // Tables are counted only directly under office:spreadsheet, and only until the
                // chosen table is done.
                ++m_tables;
                // With no wanted name the first table is read; otherwise the one whose table:name
                // matches. For example, with wanted "Sheet2", tables named "Sheet1" and "Data" are
                // counted but not read.
                m_reading = m_wanted.empty() ? m_tables == 1 : attr.name == m_wanted;
                if (m_reading)
                    m_tableDepth = m_depth;
            } else if (m_tableDepth) {
                // The nested table is skipped to its end by depth.
                m_skipDepth = m_depth; // a table inside a table is not the sheet's own
            }
        } else if (!m_reading) {
            // Rows and cells of tables not being read are ignored.
            return;
        } else if (ns == kTable && element.name == "table-row") {
            // A row repeated N times is written N times in endCell, and m_row moves on by N when
            // the row ends.
            m_rowRepeat = attr.repeat;
            m_column = 0;
        } else if (ns == kTable &&
                   (element.name == "table-cell" || element.name == "covered-table-cell")) {
            // Covered cells, the ones hidden under a merge, are read like plain cells and move the
            // column just the same.
            m_cellDepth = m_depth;
            m_cell = attr;
            m_text.clear();
            m_paragraphs = 0;
        }
    }

    void end_element(const orcus::sax_ns_parser_element& element)
    {
        const std::string_view ns = nsOf(element.ns);
        // m_skipDepth is the depth of the element that began the skip; closing it ends the skip.
        if (m_skipDepth == m_depth) {
            m_skipDepth = 0;
        } else if (m_skipDepth) {
            // inside a skipped part
        } else if (m_cellDepth == m_depth) {
            endCell();
            m_cellDepth = 0;
        } else if (m_cellDepth) {
            if (ns == kText && (element.name == "p" || element.name == "h"))
                m_inParagraph = false;
        } else if (m_tableDepth == m_depth) {
            // The chosen table has ended, so no later table is read or counted.
            m_tableDepth = 0;
            m_reading = false;
            m_done = true;
        } else if (m_reading && ns == kTable && element.name == "table-row") {
            // For example, a row with number-rows-repeated=3 that starts at m_row 5 moves m_row to
            // 8. The clamp keeps m_row from passing kSheetRows.
            m_row = std::min(m_row + m_rowRepeat, kSheetRows);
        }
        --m_depth;
    }

    void characters(std::string_view text, bool)
    {
        if (!m_inParagraph || m_skipDepth)
            return;
        // White space in a paragraph collapses to one space and is dropped at its start;
        // spaces typed in a row are written as text:s.
        for (const char c : text) {
            // For example, "  a \n b" at the start of a paragraph becomes "a b". Leading white
            // space is dropped; a trailing space is kept.
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                if (m_atParagraphStart || m_afterSpace)
                    continue;
                append(" ");
                m_afterSpace = true;
            } else {
                append(std::string_view(&c, 1));
                m_afterSpace = false;
                m_atParagraphStart = false;
            }
        }
    }

private:
    struct Attributes
    {
        std::string name, type, value, stringValue;
        bool hasStringValue = false;
        qint64 repeat = 1;
    };

    // All cell text passes through here, so m_text never grows past m_maxBytes.
    void append(std::string_view text)
    {
        if (m_text.size() < m_maxBytes)
            m_text.append(text.substr(0, m_maxBytes - m_text.size()));
    }

    void startInCell(std::string_view ns, std::string_view name, const Attributes& attr)
    {
        // Comments, notes, readings and drawings in a cell are not its text.
        if ((ns == kOffice && name == "annotation") || ns == kDrawing ||
            (ns == kText && (name == "note" || name == "ruby-text"))) {
            // Everything inside is ignored until this element closes.
            m_skipDepth = m_depth;
            return;
        }
        // Elements of other namespaces are passed over, but their text still counts, because
        // m_inParagraph stays as it was.
        if (ns != kText)
            return;
        if (name == "p" || name == "h") {
            // Paragraphs after the first start on a new line: two paragraphs "a" and "b" give
            // "a\nb".
            if (m_paragraphs++ > 0)
                append("\n");
            m_inParagraph = true;
            m_atParagraphStart = true;
            m_afterSpace = false;
            return;
        }
        if (!m_inParagraph)
            return;
        // text:s with c=3 adds three spaces. After text:s, text:tab or text:line-break, the
        // paragraph start and any space run are over, so a following space is kept.
        if (name == "s")
            append(std::string(size_t(std::min<qint64>(attr.repeat, qint64(m_maxBytes))), ' '));
        else if (name == "tab")
            append("\t");
        else if (name == "line-break")
            append("\n");
        else
            return;
        m_afterSpace = false;
        m_atParagraphStart = false;
    }

    // The text is chosen by office:value-type. Numbers, dates, times and booleans come from the
    // office value attributes, formatted by SheetText. When such a value does not parse, the
    // paragraphs are shown instead.
    QString shown() const
    {
        const QString paragraphs = QString::fromUtf8(m_text.data(), qsizetype(m_text.size()));
        const std::string& type = m_cell.type;
        const QByteArray value = QByteArray::fromStdString(m_cell.value);
        if (type == "float" || type == "percentage" || type == "currency") {
            bool ok = false;
            const double number = value.toDouble(&ok);
            return ok ? SheetText::number(number) : paragraphs;
        }
        if (type == "date") {
            // The first ten characters are read as an ISO date; a time of day, when present, is
            // taken from position 11. A bare date gives midnight.
            const QDate date = QDate::fromString(QString::fromLatin1(value.left(10)), Qt::ISODate);
            const QTime time = value.size() > 11
                                   ? QTime::fromString(QString::fromLatin1(value.mid(11, 8)),
                                                       QStringLiteral("HH:mm:ss"))
                                   : QTime(0, 0);
            return date.isValid() ? SheetText::dateTime(date, time) : paragraphs;
        }
        if (type == "time") {
            // time-value is an ISO 8601 duration. PT13H05M30S gives 13:05:30, and any fraction of
            // a second is dropped. Hours above 23 make an invalid QTime, so the paragraphs are
            // shown.
            static const QRegularExpression duration(
                QStringLiteral("^PT(\\d{1,2})H(\\d{1,2})M(\\d{1,2})(?:[.,]\\d*)?S$"));
            const QRegularExpressionMatch m = duration.match(QString::fromLatin1(value));
            const QTime time = m.hasMatch() ? QTime(m.captured(1).toInt(), m.captured(2).toInt(),
                                                    m.captured(3).toInt())
                                            : QTime();
            return time.isValid() ? SheetText::dateTime(QDate(), time) : paragraphs;
        }
        if (type == "boolean") {
            if (value == "true")
                return QStringLiteral("True");
            if (value == "false")
                return QStringLiteral("False");
            return paragraphs;
        }
        // A formula's text result is kept in string-value; a typed text in its paragraphs.
        if (type == "string" && m_cell.hasStringValue)
            return QString::fromUtf8(m_cell.stringValue.data(),
                                     qsizetype(m_cell.stringValue.size()));
        return paragraphs;
    }

    void endCell()
    {
        m_inParagraph = false;
        // The column moves by the cell's repeat even when nothing is written, so empty cells still
        // shift later cells right.
        const qint64 first = m_column;
        m_column = std::min(m_column + m_cell.repeat, kSheetRows);
        // Rows past the sheet's end are dropped, after the column has already moved.
        if (m_row >= kSheetRows)
            return;
        QString text = shown();
        // Empty cells write nothing.
        if (text.isEmpty())
            return;
        // The limit counts UTF-16 units of the shown text.
        if (text.size() > m_limits.maxCellChars)
            text.truncate(m_limits.maxCellChars);
        SheetCell cell;
        cell.text = text;
        if (m_cell.type == "float" || m_cell.type == "percentage" || m_cell.type == "currency")
            cell.value = QByteArray::fromStdString(m_cell.value).toDouble(&cell.number);
        const qint64 lastRow = std::min(m_row + m_rowRepeat, kSheetRows);
        // Columns beyond the sheet's width are not stored. For example, with 10 columns, a cell
        // repeated 1000 times from 0-based column 5 writes columns 5 to 9 only.
        const qint64 kept = std::min<qint64>(m_column, m_sheet->columns());
        if (first >= kept) {
            // A cell lying wholly beyond the kept columns still marks rows up to its last repeated
            // row, 1-based, as used.
            m_sheet->noteUsedRow(int(lastRow));
            return;
        }
        for (qint64 row = m_row; row < lastRow; ++row) {
            for (qint64 column = first; column < kept; ++column) {
                // setCell takes 1-based positions and fails once maxRows would be passed. The
                // throw ends the whole parse, and read() turns it into the message.
                if (!m_sheet->setCell(int(row) + 1, int(column) + 1, cell, m_limits.maxRows))
                    throw SheetReadError(SheetText::tooManyRows(m_limits.maxRows));
            }
        }
    }

    const std::string m_wanted;
    const ReadLimits& m_limits;
    SheetData* m_sheet;
    const size_t m_maxBytes;

    Attributes m_attr; // of the element about to start
    int m_depth = 0;
    // The depth of the element being skipped, or 0 when none; everything inside it is ignored.
    int m_skipDepth = 0;
    // Starts at -1 so that no table counts until office:spreadsheet has been seen.
    int m_spreadsheetDepth = -1;
    int m_tables = 0;
    int m_tableDepth = 0;
    bool m_reading = false, m_done = false;
    // The 0-based positions of the next row and the next cell, and the repeat count of the current
    // row.
    qint64 m_row = 0, m_rowRepeat = 1, m_column = 0;

    int m_cellDepth = 0;
    Attributes m_cell;
    std::string m_text;
    int m_paragraphs = 0;
    bool m_inParagraph = false, m_atParagraphStart = false, m_afterSpace = false;
};

} // namespace

bool OdsSheetReader::read(const QByteArray& bytes, const ReadLimits& limits, SheetData* sheet,
                          QString* error)
{
    sheet->clear();
    ZipPackage::Kind kind = ZipPackage::Kind::Other;
    // Rejects what is not a usable zip package before anything is unpacked.
    if (!ZipPackage::inspect(bytes, limits, &kind, error))
        return false;
    if (kind != ZipPackage::Kind::Ods) {
        *error = QStringLiteral("это не таблица OpenDocument (.ods)");
        return false;
    }
    QByteArray content, settings;
    // Keeps copies of content.xml and settings.xml only.
    const auto keep = [&content, &settings](const QString& name, QByteArray* contents, QString*) {
        if (name == QStringLiteral("content.xml"))
            content = *contents;
        else if (name == QStringLiteral("settings.xml"))
            settings = *contents;
        return true;
    };
    if (!ZipPackage::unpack(bytes, limits, keep, error))
        return false;
    if (content.isEmpty()) {
        *error = QStringLiteral("в таблице OpenDocument нет содержимого (content.xml)");
        return false;
    }
    try {
        // The settings only choose the sheet: damaged ones leave the first.
        ActiveTableName active;
        // Failures in the settings are caught here, so they never reach the outer handlers.
        try {
            if (!settings.isEmpty())
                parse(settings, active);
        } catch (const std::exception&) {
            // Resets the handler so that a half-read name is not used.
            active = ActiveTableName();
        }
        TableCells cells(active.name(), limits, sheet);
        parse(content, cells);
        // If no table carries the active name, or its reading did not finish, the content is
        // parsed again for the first table after the sheet is cleared. With no active name, a file
        // without tables reads as an empty sheet.
        if (!cells.foundTable() && !active.name().empty()) {
            sheet->clear();
            TableCells first({}, limits, sheet);
            parse(content, first);
        }
        return true;
    } catch (const SheetReadError& e) {
        *error = e.message();
    } catch (const std::bad_alloc&) {
        *error = QStringLiteral("книга слишком велика для чтения");
    } catch (const std::exception&) {
        *error = QStringLiteral("таблица OpenDocument повреждена и не может быть прочитана");
    }
    // Clears the cells written before the failure so that no partial sheet is left.
    sheet->clear();
    return false;
}
