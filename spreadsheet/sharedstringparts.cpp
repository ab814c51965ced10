#include "spreadsheet/sharedstringparts.h"

#include <QRandomGenerator>

#include <orcus/sax_parser.hpp>

#include <exception>

namespace {

constexpr std::string_view kMainNamespace =
    "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// Thrown at the first sign of a form other than the plain one.
struct NotPlain
{
};

// The elements of the plain form; each may only sit in the one before it in the tree
// below, so that liborcus's own structure checks cannot fail on a part read here.
enum class Element
{
    None,
    Table,        // <sst>
    Item,         // <si>
    Text,         // <t>
    Run,          // <r>
    RunFormat,    // <rPr>
    RunProperty,  // <b>, <sz val="10"/> ...: formatting, not text
    Reading,      // <rPh>
    ReadingFormat // <phoneticPr>
};

Element childOf(Element parent, std::string_view name)
{
    switch (parent) {
    case Element::None:
        if (name == "sst")
            return Element::Table;
        break;
    case Element::Table:
        if (name == "si")
            return Element::Item;
        break;
    case Element::Item:
        if (name == "t")
            return Element::Text;
        if (name == "r")
            return Element::Run;
        if (name == "rPh")
            return Element::Reading;
        if (name == "phoneticPr")
            return Element::ReadingFormat;
        break;
    case Element::Run:
        if (name == "rPr")
            return Element::RunFormat;
        if (name == "t")
            return Element::Text;
        break;
    case Element::RunFormat:
        for (const std::string_view property :
             {"b", "i", "u", "strike", "sz", "color", "rFont", "family", "scheme", "charset",
              "condense", "extend", "outline", "shadow", "vertAlign"}) {
            if (name == property)
                return Element::RunProperty;
        }
        break;
    case Element::Reading:
        if (name == "t")
            return Element::Text;
        break;
    case Element::Text:
    case Element::RunProperty:
    case Element::ReadingFormat:
        break;
    }
    throw NotPlain();
}

// Notes the calls liborcus 0.17 makes on its string table for a part of the plain form. As
// liborcus does: the text of the last <t> read stands for an item or run, and is not
// cleared between them (an item without text repeats the one before); a <t> of a phonetic
// reading counts as well; carriage returns are dropped.
class PlainFormReader
{
public:
    explicit PlainFormReader(SharedStringParts::Part* part) : m_part(part) {}

    void doctype(const orcus::sax::doctype_declaration&) { throw NotPlain(); }
    void start_declaration(std::string_view) { m_inDeclaration = true; }
    void end_declaration(std::string_view) { m_inDeclaration = false; }

    // An element's attributes come before the element itself.
    void attribute(const orcus::sax::parser_attribute& attribute)
    {
        if (m_inDeclaration || attribute.ns == "xml")
            return;
        if (attribute.ns.empty()) {
            // Only the table may name the namespace, and only as the main one.
            if (attribute.name == "xmlns") {
                if (!m_open.empty() || attribute.value != kMainNamespace)
                    throw NotPlain();
                m_mainNamespace = true;
            }
            return;
        }
        // Prefixes may be declared on the table, as long as no element uses them.
        if (attribute.ns != "xmlns" || !m_open.empty())
            throw NotPlain();
    }

    void start_element(const orcus::sax::parser_element& element)
    {
        if (!element.ns.empty() || !m_mainNamespace)
            throw NotPlain();
        const Element kind = childOf(m_open.empty() ? Element::None : m_open.back(), element.name);
        if (kind == Element::Item)
            m_inRuns = false;
        else if (kind == Element::Run)
            m_inRuns = true;
        m_open.push_back(kind);
        m_names.push_back(element.name);
    }

    void end_element(const orcus::sax::parser_element& element)
    {
        if (m_open.empty() || !element.ns.empty() || element.name != m_names.back())
            throw NotPlain();
        const Element kind = m_open.back();
        m_open.pop_back();
        m_names.pop_back();
        if (kind == Element::Run)
            note(SharedStringParts::Call::AppendSegment);
        else if (kind == Element::Item)
            note(m_inRuns ? SharedStringParts::Call::CommitSegments
                          : SharedStringParts::Call::Append);
    }

    void characters(std::string_view text, bool)
    {
        if (m_open.empty() || m_open.back() != Element::Text)
            return;
        if (text.find('\r') == std::string_view::npos) {
            m_text.assign(text);
            return;
        }
        m_text.clear();
        for (const char c : text) {
            if (c != '\r')
                m_text.push_back(c);
        }
    }

    bool finished() const { return m_open.empty() && !m_part->calls.empty(); }

private:
    void note(SharedStringParts::Call::Kind kind)
    {
        SharedStringParts::Call call{kind, m_part->texts.size(), 0};
        if (kind != SharedStringParts::Call::CommitSegments) {
            m_part->texts.append(m_text);
            call.size = m_text.size();
        }
        m_part->calls.push_back(call);
    }

    SharedStringParts::Part* m_part;
    bool m_inDeclaration = false;
    bool m_mainNamespace = false;
    std::vector<Element> m_open;
    std::vector<std::string_view> m_names;
    bool m_inRuns = false;
    std::string m_text;
};

} // namespace

SharedStringParts::SharedStringParts()
{
    for (int i = 0; i < 4; ++i)
        m_key += QByteArray::number(QRandomGenerator::system()->generate(), 16).toStdString();
    m_key += '#';
}

bool SharedStringParts::takeOver(const QByteArray& contents, QByteArray* part)
{
    Part read;
    // About one item per 50 bytes of the plain form, fewer texts than the part's bytes.
    read.calls.reserve(size_t(contents.size() / 50));
    read.texts.reserve(size_t(contents.size()));
    PlainFormReader reader(&read);
    try {
        orcus::sax_parser<PlainFormReader> parser(contents.constData(), size_t(contents.size()),
                                                  reader);
        parser.parse();
    } catch (const NotPlain&) {
        return false;
    } catch (const std::exception&) {
        return false; // not well-formed: liborcus says so in its own words
    }
    if (!reader.finished())
        return false;
    const std::string key = m_key + std::to_string(m_parts.size());
    read.calls.shrink_to_fit();
    read.texts.shrink_to_fit();
    m_parts.push_back(std::move(read));
    *part = QByteArray("<sst xmlns=\"") +
            QByteArray::fromRawData(kMainNamespace.data(), qsizetype(kMainNamespace.size())) +
            "\"><si><t>" + QByteArray::fromStdString(key) + "</t></si></sst>";
    return true;
}

const SharedStringParts::Part* SharedStringParts::partFor(std::string_view text) const
{
    if (text.size() <= m_key.size() || text.substr(0, m_key.size()) != m_key)
        return nullptr;
    size_t index = 0;
    for (const char c : text.substr(m_key.size())) {
        if (c < '0' || c > '9' || index > m_parts.size())
            return nullptr;
        index = index * 10 + size_t(c - '0');
    }
    return index < m_parts.size() ? &m_parts[index] : nullptr;
}
