/*
 * Builds a new .xlsx from a template entirely in memory. It follows the package relationships to
 * the first sheet and cuts that sheet's XML into the text before, among and after its rows. It
 * then generates data rows from the caller's callback, styled after the template's first data row,
 * and recompresses every zip entry into a new archive, putting the generated sheet and, when there
 * is one, the extended shared string table in place of their originals. Helpers report problems by
 * throwing Failure, which only write catches and turns into a message. The output file is touched
 * only after the whole archive has been built.
 */
#include "spreadsheet/xlsxtemplatewriter.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QXmlStreamReader>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include <zlib.h>

#include <memory>
#include <vector>

namespace {

// Cap on the template file's size and on the unpacked size any single part may claim: 64 MiB.
constexpr qint64 kMaxTemplatePart = 64LL * 1024 * 1024;

// Thrown by the helpers below with a short Russian phrase; write prefixes it with the template
// path.
struct Failure
{
    QString text;
};

// Fails when the entry is absent, cannot be opened, or claims more than the part cap. A zip error
// left after reading the whole entry also counts as damage.
QByteArray readEntry(QuaZip& zip, const QString& name)
{
    if (!zip.setCurrentFile(name))
        throw Failure{QStringLiteral("в шаблоне нет части %1").arg(name)};
    QuaZipFile file(&zip);
    if (!file.open(QIODevice::ReadOnly) || file.usize() > kMaxTemplatePart)
        throw Failure{QStringLiteral("часть %1 шаблона не читается").arg(name)};
    QByteArray data = file.readAll();
    if (file.getZipError() != UNZ_OK)
        throw Failure{QStringLiteral("часть %1 шаблона повреждена").arg(name)};
    return data;
}

// Target of the relationship with the given id (or, with an empty id, of the given type's
// suffix) in a .rels part, resolved against the folder of the part that owns it.
QString relationTarget(const QByteArray& rels, const QString& ownerFolder, const QString& id,
                       const QString& typeSuffix)
{
    QXmlStreamReader xml(rels);
    // readNextStartElement returns false on end elements too, so the atEnd test keeps the scan
    // going past them until the document ends.
    while (xml.readNextStartElement() || !xml.atEnd()) {
        if (xml.isStartElement() && xml.name() == u"Relationship") {
            const auto a = xml.attributes();
            // With an empty id the first relationship whose Type ends with the suffix wins, e.g. a
            // suffix of "/officeDocument" finds the workbook.
            const bool match = id.isEmpty() ? a.value(QStringLiteral("Type")).endsWith(typeSuffix)
                                            : a.value(QStringLiteral("Id")) == id;
            if (match) {
                QString target = a.value(QStringLiteral("Target")).toString();
                // A leading slash means a path from the package root; zip entry names carry none,
                // so it is dropped.
                if (target.startsWith(u'/'))
                    return target.mid(1);
                // Relative targets are joined to the owner's folder and normalised, e.g.
                // "worksheets/sheet1.xml" under "xl" gives "xl/worksheets/sheet1.xml", and
                // "../a.xml" under "xl" gives "a.xml".
                return QDir::cleanPath(ownerFolder.isEmpty() ? target
                                                             : ownerFolder + u'/' + target);
            }
        }
        if (xml.hasError())
            break;
    }
    // Empty when nothing matches or the XML is broken before a match.
    return {};
}

// "xl/workbook.xml" gives "xl"; a name without a slash gives an empty folder.
QString folderOf(const QString& part)
{
    const qsizetype slash = part.lastIndexOf(u'/');
    return slash < 0 ? QString() : part.left(slash);
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels"; "a.xml" gives "_rels/a.xml.rels".
QString relsOf(const QString& part)
{
    const QString folder = folderOf(part);
    const QString name = part.mid(folder.isEmpty() ? 0 : folder.size() + 1);
    return (folder.isEmpty() ? QString() : folder + u'/') + QStringLiteral("_rels/") + name +
           QStringLiteral(".rels");
}

QString firstSheetPart(QuaZip& zip)
{
    const QString workbook =
        relationTarget(readEntry(zip, QStringLiteral("_rels/.rels")), QString(), QString(),
                       QStringLiteral("/officeDocument"));
    if (workbook.isEmpty())
        throw Failure{QStringLiteral("шаблон не является книгой Excel")};
    QXmlStreamReader xml(readEntry(zip, workbook));
    QString id;
    // Stops at the first sheet element that has a namespaced id attribute (the relationship id).
    // The non-namespaced sheetId is never taken.
    while (!xml.atEnd() && id.isEmpty()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == u"sheet") {
            for (const QXmlStreamAttribute& a : xml.attributes()) {
                if (a.name() == u"id" && !a.namespaceUri().isEmpty())
                    id = a.value().toString();
            }
        }
    }
    if (id.isEmpty())
        throw Failure{QStringLiteral("в шаблоне нет листа")};
    const QString sheet =
        relationTarget(readEntry(zip, relsOf(workbook)), folderOf(workbook), id, QString());
    if (sheet.isEmpty())
        throw Failure{QStringLiteral("в шаблоне нет листа")};
    return sheet;
}

QString columnName(int column) // 1 = A
{
    QString name;
    // Bijective base 26: 1 gives A, 26 gives Z, 27 gives AA (27 yields A and leaves 1, which
    // yields A). Zero or less gives an empty name.
    for (; column > 0; column = (column - 1) / 26)
        name.prepend(QChar(u'A' + (column - 1) % 26));
    return name;
}

int columnOf(QStringView reference) // "C3" -> 3
{
    int column = 0;
    // Only leading capitals count, so "AA10" gives 1*26+1 = 27, and a reference starting with
    // anything else gives 0.
    for (QChar c : reference) {
        if (c < u'A' || c > u'Z')
            break;
        column = column * 26 + (c.unicode() - u'A' + 1);
    }
    return column;
}

// Escapes &, < and >. Works on UTF-16 code units, so surrogate pairs pass through unchanged.
void appendEscaped(QString& out, const QString& text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        switch (u) {
        case u'&':
            out += QStringLiteral("&amp;");
            break;
        case u'<':
            out += QStringLiteral("&lt;");
            break;
        case u'>':
            out += QStringLiteral("&gt;");
            break;
        default:
            // Characters XML 1.0 cannot carry are left out.
            if ((u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0xFFFE || u == 0xFFFF)
                break;
            out += c;
        }
    }
}

// The first sheet's XML, cut around its rows.
struct SheetLayout
{
    QString head;              // up to and including the sheetData start tag
    QString keptRows;          // rows above the first data row, as the template has them
    QString tail;              // from the sheetData end tag on
    QString prefix;            // namespace prefix of the sheet's elements ("" or "x:")
    QString rowAttributes;     // of the style row, without r and spans
    QHash<int, QString> style; // column -> s of the style row's cells
    QString rowStyle;          // the style row's own s, for columns without a cell
    int keptLastRow = 0;
};

// One streaming pass that records character offsets into xmlText, so head, keptRows and tail are
// slices of the original text, byte for byte. `before` is taken before readNext because
// characterOffset reports the end of the token just read.
SheetLayout cutSheet(const QString& xmlText, int firstDataRow)
{
    SheetLayout layout;
    QXmlStreamReader xml(xmlText);
    qsizetype before = 0; // offset before the current token
    qsizetype sheetDataStart = -1, sheetDataOpenEnd = -1, sheetDataClose = -1;
    bool selfClosing = false;
    qsizetype rowStart = -1;
    int rowNumber = 0, lastRowNumber = 0;
    int depth = 0, sheetDataDepth = -1;
    while (!xml.atEnd()) {
        before = xml.characterOffset();
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            // Only the first sheetData element is used.
            if (xml.name() == u"sheetData" && sheetDataStart < 0) {
                sheetDataStart = before;
                sheetDataOpenEnd = xml.characterOffset();
                sheetDataDepth = depth;
                layout.prefix = xml.prefix().isEmpty() ? QString() : xml.prefix() + u':';
                // A self-closing `<sheetData/>` is recognised from the text of its tag, since the
                // reader reports it as a start and an end element.
                selfClosing = xmlText.mid(before, sheetDataOpenEnd - before).endsWith(u"/>");
            } else if (sheetDataDepth > 0 && depth == sheetDataDepth + 1 && xml.name() == u"row") {
                rowStart = before;
                const auto r = xml.attributes().value(QStringLiteral("r"));
                // A row without r takes the number after the previous row, as spreadsheet readers
                // do.
                rowNumber = r.isEmpty() ? lastRowNumber + 1 : r.toInt();
                lastRowNumber = rowNumber;
                // The style row: its attributes are copied, re-escaped, without r and spans, which
                // the written rows get anew.
                if (rowNumber == firstDataRow) {
                    for (const QXmlStreamAttribute& a : xml.attributes()) {
                        if (a.qualifiedName() == u"r" || a.qualifiedName() == u"spans")
                            continue;
                        if (a.qualifiedName() == u"s")
                            layout.rowStyle = a.value().toString();
                        layout.rowAttributes +=
                            u' ' + a.qualifiedName().toString() + QStringLiteral("=\"");
                        appendEscaped(layout.rowAttributes, a.value().toString());
                        layout.rowAttributes += u'"';
                    }
                    // The row's own s is used for gap columns only when the row has a customFormat
                    // attribute at all; its value is not looked at.
                    if (!layout.rowAttributes.contains(QStringLiteral(" customFormat=")))
                        layout.rowStyle.clear();
                }
            } else if (sheetDataDepth > 0 && depth == sheetDataDepth + 2 && xml.name() == u"c" &&
                       rowNumber == firstDataRow) {
                const auto a = xml.attributes();
                const int column = columnOf(a.value(QStringLiteral("r")));
                if (column > 0 && a.hasAttribute(QStringLiteral("s")))
                    layout.style.insert(column, a.value(QStringLiteral("s")).toString());
            }
        } else if (token == QXmlStreamReader::EndElement) {
            // At the end of a row directly inside sheetData, rows above firstDataRow are kept
            // whole, from start tag to end tag. Rows at or below it are dropped.
            if (depth == sheetDataDepth + 1 && rowStart >= 0) {
                if (rowNumber < firstDataRow) {
                    layout.keptRows +=
                        QStringView(xmlText).mid(rowStart, xml.characterOffset() - rowStart);
                    layout.keptLastRow = rowNumber;
                }
                rowStart = -1;
            } else if (depth == sheetDataDepth) {
                // For a self-closing sheetData there is no end tag, so the tail starts right after
                // the open tag.
                sheetDataClose = selfClosing ? sheetDataOpenEnd : before;
                sheetDataDepth = -1;
            }
            --depth;
        }
    }
    if (xml.hasError())
        throw Failure{QStringLiteral("лист шаблона повреждён (%1)").arg(xml.errorString())};
    if (sheetDataStart < 0 || sheetDataClose < 0)
        throw Failure{QStringLiteral("в листе шаблона нет строк")};
    // The self-closing tag is split into an open and close pair so the generated rows have a place
    // between them.
    if (selfClosing) {
        layout.head =
            xmlText.left(sheetDataStart) + u'<' + layout.prefix + QStringLiteral("sheetData>");
        layout.tail =
            u"</" + layout.prefix + QStringLiteral("sheetData>") + xmlText.mid(sheetDataOpenEnd);
    } else {
        layout.head = xmlText.left(sheetDataOpenEnd);
        layout.tail = xmlText.mid(sheetDataClose);
    }
    return layout;
}

// The workbook's shared string table, when the template has one: new texts are added to
// it (readers that know no inline strings then read the rows too), existing ones keep
// their numbers.
class StringTable
{
public:
    // Locates the closing sst tag, which must end the text (trailing whitespace allowed), keeping
    // its offset and namespace prefix. It then counts the root's si children. A missing count
    // attribute reads as 0, and the count is raised to at least the number of entries.
    explicit StringTable(QString text) : m_xml(std::move(text))
    {
        static const QRegularExpression close(QStringLiteral("</(\\w+:)?sst>\\s*$"));
        const QRegularExpressionMatch match = close.match(m_xml);
        if (!match.hasMatch())
            throw Failure{QStringLiteral("таблица строк шаблона повреждена")};
        m_closeAt = match.capturedStart();
        m_prefix = match.captured(1);
        QXmlStreamReader xml(m_xml);
        int depth = 0;
        while (!xml.atEnd()) {
            const auto token = xml.readNext();
            if (token == QXmlStreamReader::StartElement) {
                ++depth;
                if (depth == 1) {
                    m_count = xml.attributes().value(QStringLiteral("count")).toInt();
                } else if (depth == 2 && xml.name() == u"si") {
                    ++m_existing;
                }
            } else if (token == QXmlStreamReader::EndElement) {
                --depth;
            }
        }
        if (xml.hasError())
            throw Failure{QStringLiteral("таблица строк шаблона повреждена")};
        m_count = std::max(m_count, m_existing);
    }

    // Every call adds one to the reference count, repeats included. Only texts added by this table
    // are looked up, so a text already in the template gets a new entry. Example: a template with
    // 3 entries gives 3 to the first new text, 4 to the next distinct one, and 3 again when the
    // first repeats.
    int index(const QString& text)
    {
        ++m_count;
        const auto it = m_index.constFind(text);
        if (it != m_index.constEnd())
            return it.value();
        const int index = m_existing + int(m_index.size());
        m_index.insert(text, index);
        m_added += u'<' + m_prefix + QStringLiteral("si><") + m_prefix + u't';
        // text must be non-empty: front and back are read unguarded, and writeSheet passes only
        // non-empty values.
        if (text.front().isSpace() || text.back().isSpace() || text.contains(u'\n'))
            m_added += QStringLiteral(" xml:space=\"preserve\"");
        m_added += u'>';
        appendEscaped(m_added, text);
        m_added += QStringLiteral("</") + m_prefix + QStringLiteral("t></") + m_prefix +
                   QStringLiteral("si>");
        return index;
    }

    // Rewrites count and uniqueCount inside the sst start tag only, since the pattern cannot cross
    // a '>'. An attribute the template lacks stays absent.
    QByteArray xml() const
    {
        QString head = m_xml.left(m_closeAt);
        const int unique = m_existing + int(m_index.size());
        static const QRegularExpression countAttr(
            QStringLiteral("(<(?:\\w+:)?sst\\b[^>]*?\\bcount=\")\\d*"));
        static const QRegularExpression uniqueAttr(
            QStringLiteral("(<(?:\\w+:)?sst\\b[^>]*?\\buniqueCount=\")\\d*"));
        head.replace(countAttr, QStringLiteral("\\1") + QString::number(m_count));
        head.replace(uniqueAttr, QStringLiteral("\\1") + QString::number(unique));
        if (head.endsWith(QStringLiteral("/>"))) // an empty table written as <sst .../>
            throw Failure{QStringLiteral("таблица строк шаблона повреждена")};
        // New entries go right before the closing tag, after all existing ones, so the template's
        // indexes stay valid.
        return (head + m_added + m_xml.mid(m_closeAt)).toUtf8();
    }

private:
    QString m_xml;
    // Offset of the closing sst tag in m_xml.
    qsizetype m_closeAt = 0;
    QString m_prefix;
    // Number of si entries in the template.
    int m_existing = 0;
    // Total references: the template's count plus one for each index call.
    int m_count = 0;
    // Texts added by this table mapped to their indexes.
    QHash<QString, int> m_index;
    // XML of the added si elements, in index order.
    QString m_added;
};

// Emits head, kept rows, generated rows numbered from firstDataRow, then tail. Each cell's style
// is the style row's cell style for that column, or else the row style. Texts become shared-string
// references when a table is given, otherwise inline strings.
QByteArray writeSheet(const SheetLayout& layout, int firstDataRow,
                      const XlsxTemplateWriter::NextRow& nextRow, StringTable* strings)
{
    const QString rowOpen = u'<' + layout.prefix + QStringLiteral("row r=\"");
    const QString rowClose = QStringLiteral("</") + layout.prefix + QStringLiteral("row>");
    const QString cellOpen = u'<' + layout.prefix + QStringLiteral("c r=\"");
    const QString sharedOpen = QStringLiteral(" t=\"s\"><") + layout.prefix + QStringLiteral("v>");
    const QString sharedClose = QStringLiteral("</") + layout.prefix + QStringLiteral("v></") +
                                layout.prefix + QStringLiteral("c>");
    const QString isOpen = QStringLiteral(" t=\"inlineStr\"><") + layout.prefix +
                           QStringLiteral("is><") + layout.prefix + u't';
    const QString isClose = QStringLiteral("</") + layout.prefix + QStringLiteral("t></") +
                            layout.prefix + QStringLiteral("is></") + layout.prefix +
                            QStringLiteral("c>");
    QByteArray out;
    QString t;
    t.reserve(300 * 1024);
    t += layout.head;
    t += layout.keptRows;
    QStringList cells;
    for (int row = firstDataRow;; ++row) {
        // Cleared before each call so the callback fills an empty list.
        cells.clear();
        if (!nextRow(&cells))
            break;
        const QString number = QString::number(row);
        t += rowOpen + number + u'"' + layout.rowAttributes + u'>';
        // At least columns A to E are written, so short rows still carry the template's styles.
        // For example, 3 values give A–C filled and D, E as empty styled cells, and 7 values give
        // A–G.
        for (int c = 1; c <= std::max(5, int(cells.size())); ++c) {
            const QString& value = c <= cells.size() ? cells.at(c - 1) : QString();
            const QString s = layout.style.value(c, layout.rowStyle);
            t += cellOpen + columnName(c) + number + u'"';
            if (!s.isEmpty())
                t += QStringLiteral(" s=\"") + s + u'"';
            // Empty values become self-closing cells that keep only their style.
            if (value.isEmpty()) {
                t += QStringLiteral("/>");
                continue;
            }
            if (strings) {
                t += sharedOpen + QString::number(strings->index(value)) + sharedClose;
                continue;
            }
            t += isOpen;
            if (value.front().isSpace() || value.back().isSpace() || value.contains(u'\n'))
                t += QStringLiteral(" xml:space=\"preserve\"");
            t += u'>';
            appendEscaped(t, value);
            t += isClose;
        }
        t += rowClose;
        // Converting to UTF-8 in chunks of about 256K characters keeps the UTF-16 buffer from
        // growing with the whole sheet.
        if (t.size() > 256 * 1024) {
            out += t.toUtf8();
            t.clear();
        }
    }
    t += layout.tail;
    out += t.toUtf8();
    return out;
}

// The used range is written before the rows are known; it is optional and only a hint to
// readers, so it is left out rather than guessed.
QString withoutDimension(const QString& head)
{
    // Removes only a self-closing dimension element.
    static const QRegularExpression dimension(QStringLiteral("<(?:\\w+:)?dimension\\b[^>]*/>"));
    QString result = head;
    result.remove(dimension);
    return result;
}

} // namespace

bool XlsxTemplateWriter::write(const QString& templatePath, const QString& outputPath,
                               int firstDataRow, const NextRow& nextRow, QString* error)
{
    QFile templateFile(templatePath);
    if (!templateFile.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Шаблон «%1» не открывается: %2")
                     .arg(QDir::toNativeSeparators(templatePath), templateFile.errorString());
        return false;
    }
    // Reading one byte past the cap tells an oversized template apart without reading all of it.
    QByteArray templateBytes = templateFile.read(kMaxTemplatePart + 1);
    templateFile.close();
    QByteArray outputBytes;
    try {
        if (templateBytes.size() > kMaxTemplatePart)
            throw Failure{QStringLiteral("шаблон слишком велик")};
        QBuffer in(&templateBytes);
        QuaZip source(&in);
        if (!source.open(QuaZip::mdUnzip))
            throw Failure{QStringLiteral("шаблон не является книгой Excel (.xlsx)")};
        const QString sheetPart = firstSheetPart(source);
        const QString sheetXml = QString::fromUtf8(readEntry(source, sheetPart));
        SheetLayout layout = cutSheet(sheetXml, firstDataRow);

        layout.head = withoutDimension(layout.head);

        // The workbook path is resolved again because firstSheetPart returns only the sheet.
        const QString workbook =
            relationTarget(readEntry(source, QStringLiteral("_rels/.rels")), QString(), QString(),
                           QStringLiteral("/officeDocument"));
        const QString stringsPart =
            relationTarget(readEntry(source, relsOf(workbook)), folderOf(workbook), QString(),
                           QStringLiteral("/sharedStrings"));
        std::unique_ptr<StringTable> strings;
        // A relationship to a part missing from the archive is ignored, and the rows then use
        // inline strings.
        if (!stringsPart.isEmpty() && source.setCurrentFile(stringsPart))
            strings =
                std::make_unique<StringTable>(QString::fromUtf8(readEntry(source, stringsPart)));
        // The sheet must be generated before the archive is written, because it fills the string
        // table that replaces the shared strings part.
        const QByteArray sheetBytes = writeSheet(layout, firstDataRow, nextRow, strings.get());

        QBuffer outBuffer(&outputBytes);
        QuaZip target(&outBuffer);
        if (!target.open(QuaZip::mdCreate))
            throw Failure{QStringLiteral("не удалось создать книгу")};
        const QStringList names = source.getFileNameList();
        // Every entry is copied in the template's order under its own name, with contents unpacked
        // and recompressed. The large rewritten sheet uses level 1 for speed.
        for (const QString& name : names) {
            const bool isSheet = name == sheetPart;
            QuaZipFile out(&target);
            if (!out.open(QIODevice::WriteOnly, QuaZipNewInfo(name), nullptr, 0, Z_DEFLATED,
                          isSheet ? 1 : Z_DEFAULT_COMPRESSION))
                throw Failure{QStringLiteral("не удалось записать книгу")};
            if (isSheet) {
                out.write(sheetBytes);
            } else if (strings && name == stringsPart) {
                out.write(strings->xml());
            } else {
                out.write(readEntry(source, name));
            }
            out.close();
            if (out.getZipError() != ZIP_OK)
                throw Failure{QStringLiteral("не удалось записать книгу")};
        }
        target.close();
    } catch (const Failure& failure) {
        *error = QStringLiteral("Шаблон «%1»: %2.")
                     .arg(QDir::toNativeSeparators(templatePath), failure.text);
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the output only on commit.
    QSaveFile output(outputPath);
    if (!output.open(QIODevice::WriteOnly) || output.write(outputBytes) != outputBytes.size() ||
        !output.commit()) {
        *error = QStringLiteral("Файл «%1» не записан: %2")
                     .arg(QDir::toNativeSeparators(outputPath), output.errorString());
        return false;
    }
    return true;
}
