/*
 * Turns each inline-string cell of a worksheet part into a shared-string cell before liborcus
 * reads the part. rewrite() first skips parts that never mention inlineStr, then runs liborcus's
 * own SAX parser over the part with InlineStringRewriter as its handler. The handler copies the
 * bytes between rewritten cells unchanged and collects each cell's text. Only when the whole part
 * parses and at least one cell changed does rewrite() hand back the new part and add the texts to
 * the table; otherwise both stay untouched. text() maps the numbers handed out back to those
 * texts.
 */
#include "spreadsheet/inlinestringcells.h"

#include "spreadsheet/xmlattribute.h"

#include <orcus/sax_parser.hpp>

#include <exception>
#include <string_view>

namespace {

// Copies the part as it is, except each inline-string cell, which is written anew with its
// address, its style and the number of its text. Fed by the same XML parser liborcus reads
// the part with, so both see the same cells.
class InlineStringRewriter
{
public:
    // firstIndex is the number for the first text found in this part; each later text takes the
    // next number. Copying from m_part starts at offset 0.
    InlineStringRewriter(const QByteArray& part, std::size_t firstIndex, std::size_t maxTextBytes,
                         QByteArray* out, std::vector<std::string>* texts)
        : m_part(part), m_firstIndex(firstIndex), m_maxTextBytes(maxTextBytes), m_out(out),
          m_texts(texts)
    {}

    // Copies the tail after the last rewritten cell. It is called only after the parse has ended,
    // since m_copied moves forward with each cell.
    void finish() { m_out->append(m_part.constData() + m_copied, m_part.size() - m_copied); }

    void doctype(const orcus::sax::doctype_declaration&) {}
    void start_declaration(std::string_view) {}
    void end_declaration(std::string_view) {}

    // An element's attributes come before the element itself.
    void attribute(const orcus::sax::parser_attribute& attribute)
    {
        // Prefixed attributes are ignored, so only plain t, r and s are noted.
        if (!attribute.ns.empty())
            return;
        // t is kept as a flag: t="inlineStr" makes the next element a candidate, and any other t
        // value clears it.
        if (attribute.name == "t")
            m_inlineType = attribute.value == "inlineStr";
        else if (attribute.name == "r")
            m_address.assign(attribute.value);
        else if (attribute.name == "s")
            m_style.assign(attribute.value);
    }

    void start_element(const orcus::sax::parser_element& element)
    {
        ++m_depth;
        if (!m_inCell) {
            // A c element is taken only if its attributes just read included t="inlineStr". While
            // m_inCell is set, later c elements are not taken again.
            if (element.name == "c" && m_inlineType) {
                m_inCell = true;
                m_cellDepth = m_depth;
                // begin_pos is where the cell's start tag begins, so the bytes before it can be
                // copied unchanged.
                m_cellBegin = element.begin_pos;
                // The cell's prefix is reused for the new c and v tags so they stay in the same
                // namespace.
                m_prefix.assign(element.ns);
                m_cellAddress = m_address;
                m_cellStyle = m_style;
                m_text.clear();
            }
        } else if (element.name == "rPh") {
            ++m_phonetic; // a reading aid over the text, not part of it
        } else if (element.name == "t" && m_phonetic == 0) {
            m_inText = true; // plain (<is><t>) or one run of rich text (<is><r><t>)
        }
        // Attributes belong to one element only. Clearing them after every start keeps them from
        // reaching the next element.
        m_inlineType = false;
        m_address.clear();
        m_style.clear();
    }

    void end_element(const orcus::sax::parser_element& element)
    {
        if (m_inCell) {
            // Only the end tag at the cell's own depth closes the cell; inner elements end deeper.
            if (m_depth == m_cellDepth) {
                replaceCell(element.end_pos);
                m_inCell = false;
            } else if (element.name == "rPh") {
                --m_phonetic;
            } else if (element.name == "t") {
                m_inText = false;
            }
        }
        --m_depth;
    }

    void characters(std::string_view text, bool)
    {
        // Text stops at m_maxTextBytes, which is maxCellChars*4: enough for that many characters
        // of up to four UTF-8 bytes each.
        if (!m_inText || m_text.size() >= m_maxTextBytes)
            return;
        if (text.size() > m_maxTextBytes - m_text.size()) {
            // Cut where a character starts.
            std::size_t cut = m_maxTextBytes - m_text.size();
            // Steps back over continuation bytes so the cut never splits a character. For example,
            // with room for 4 bytes and the text "abcé" (é is 0xC3 0xA9), text[4] is 0xA9, so cut
            // becomes 3 and only "abc" is kept.
            while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
                --cut;
            text = text.substr(0, cut);
        }
        m_text.append(text);
    }

    bool rewroteAny() const { return m_rewrote; }

private:
    void replaceCell(std::ptrdiff_t cellEnd)
    {
        // Copies everything from the end of the last rewritten cell up to this cell's start tag,
        // then moves m_copied past the old cell so it is skipped.
        m_out->append(m_part.constData() + m_copied, m_cellBegin - m_copied);
        m_copied = cellEnd;
        m_rewrote = true;
        const std::string name = m_prefix.empty() ? std::string("c") : m_prefix + ":c";
        std::string tag = '<' + name;
        if (!m_cellAddress.empty())
            appendXmlAttribute(tag, {}, "r", m_cellAddress);
        if (!m_cellStyle.empty())
            appendXmlAttribute(tag, {}, "s", m_cellStyle);
        // A cell with empty text gets no number and takes no slot in the table.
        if (m_text.empty()) {
            tag.append("/>"); // an empty cell, as it would read
        } else {
            const std::string value = m_prefix.empty() ? std::string("v") : m_prefix + ":v";
            // The number is firstIndex plus the count of texts this part has gathered so far. For
            // example, kFirstIndex (1073741824) with two texts already taken gives 1073741826.
            tag.append(" t=\"s\"><")
                .append(value)
                .append(">")
                .append(std::to_string(m_firstIndex + m_texts->size()))
                .append("</")
                .append(value)
                .append("></")
                .append(name)
                .append(">");
            m_texts->push_back(std::move(m_text));
            // m_text is cleared after the move, since a moved-from string holds an unspecified
            // value.
            m_text.clear();
        }
        m_out->append(tag.data(), qsizetype(tag.size()));
    }

    const QByteArray& m_part;
    const std::size_t m_firstIndex;
    const std::size_t m_maxTextBytes;
    QByteArray* m_out;
    std::vector<std::string>* m_texts;
    std::ptrdiff_t m_copied = 0;
    bool m_rewrote = false;

    // Attributes of the element about to start.
    bool m_inlineType = false;
    std::string m_address, m_style;

    int m_depth = 0;
    bool m_inCell = false;
    int m_cellDepth = 0;
    std::ptrdiff_t m_cellBegin = 0;
    std::string m_prefix, m_cellAddress, m_cellStyle, m_text;
    int m_phonetic = 0;
    bool m_inText = false;
};

} // namespace

bool InlineStringCells::rewrite(const QByteArray& part, QByteArray* out)
{
    // A plain byte search: a part without this word can hold no inline-string cell, so it goes to
    // the parser as it is.
    if (!part.contains("inlineStr"))
        return false;
    QByteArray rewritten;
    rewritten.reserve(part.size() + part.size() / 8);
    std::vector<std::string> texts;
    // Numbering continues after the texts of parts already rewritten, so cells in different
    // worksheets never share a number.
    InlineStringRewriter rewriter(part, kFirstIndex + m_texts.size(),
                                  std::size_t(m_maxCellChars) * 4, &rewritten, &texts);
    try {
        orcus::sax_parser<InlineStringRewriter> parser(part.constData(), std::size_t(part.size()),
                                                       rewriter);
        parser.parse();
    } catch (const std::exception&) {
        // A malformed part gives false with *out and m_texts unchanged; the parser that reads the
        // original part reports the error.
        return false;
    }
    // A part that mentions inlineStr only in text, and never as a cell type, also ends here with
    // false.
    if (!rewriter.rewroteAny())
        return false;
    rewriter.finish();
    *out = std::move(rewritten);
    for (std::string& text : texts)
        m_texts.push_back(std::move(text));
    return true;
}

const std::string* InlineStringCells::text(std::size_t index) const
{
    // Numbers below kFirstIndex are ordinary shared-string indices and give null. The subtraction
    // runs only after that test, so it cannot wrap.
    if (index < kFirstIndex || index - kFirstIndex >= m_texts.size())
        return nullptr;
    return &m_texts[index - kFirstIndex];
}
