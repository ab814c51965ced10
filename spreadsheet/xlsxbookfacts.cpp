#include "spreadsheet/xlsxbookfacts.h"

#include <orcus/sax_parser.hpp>

#include <exception>
#include <functional>
#include <string_view>

namespace {

// Hands each element's name, with the few unprefixed attributes looked for, to a callback;
// end tags go to another. Prefixes are not looked at: the parts use one namespace each.
class Elements
{
public:
    using Attributes = std::map<std::string, std::string, std::less<>>;
    using Start = std::function<void(std::string_view name, const Attributes&)>;
    using End = std::function<void(std::string_view name)>;

    Elements(Start start, End end) : m_start(std::move(start)), m_end(std::move(end)) {}

    void doctype(const orcus::sax::doctype_declaration&) {}
    void start_declaration(std::string_view) {}
    void end_declaration(std::string_view) {}
    void characters(std::string_view, bool) {}
    void attribute(const orcus::sax::parser_attribute& attribute)
    {
        if (attribute.ns.empty() && m_attributes.size() < 16)
            m_attributes.emplace(std::string(attribute.name),
                                 std::string(attribute.value.substr(0, 4096)));
    }
    void start_element(const orcus::sax::parser_element& element)
    {
        m_start(element.name, m_attributes);
        m_attributes.clear();
    }
    void end_element(const orcus::sax::parser_element& element)
    {
        if (m_end)
            m_end(element.name);
    }

private:
    Start m_start;
    End m_end;
    Attributes m_attributes;
};

void parse(const QByteArray& part, Elements::Start start, Elements::End end = {})
{
    Elements elements(std::move(start), std::move(end));
    try {
        orcus::sax_parser<Elements> parser(part.constData(), size_t(part.size()), elements);
        parser.parse();
    } catch (const std::exception&) {
        // What was read before the damage stands; the parser reports the damage itself.
    }
}

std::string valueOf(const Elements::Attributes& attributes, std::string_view name)
{
    const auto it = attributes.find(name);
    return it == attributes.end() ? std::string() : it->second;
}

int numberOf(const Elements::Attributes& attributes, std::string_view name, int fallback)
{
    bool ok = false;
    const int value = QByteArray::fromStdString(valueOf(attributes, name)).toInt(&ok);
    return ok ? value : fallback;
}

} // namespace

void XlsxBookFacts::readWorkbook(const QByteArray& part)
{
    std::vector<std::string> sheets;
    int activeTab = -1;
    parse(part, [&](std::string_view name, const Elements::Attributes& attributes) {
        if (name == "sheet" && sheets.size() < 100000) {
            sheets.push_back(valueOf(attributes, "name"));
        } else if (name == "workbookView" && activeTab < 0) {
            activeTab = std::max(0, numberOf(attributes, "activeTab", 0));
        } else if (name == "workbookPr") {
            const std::string date1904 = valueOf(attributes, "date1904");
            m_date1904 = date1904 == "1" || date1904 == "true";
        }
    });
    m_activeSheet.clear();
    if (activeTab >= 0 && size_t(activeTab) < sheets.size())
        m_activeSheet = sheets[size_t(activeTab)];
}

void XlsxBookFacts::readStyles(const QByteArray& part)
{
    int depth = 0, cellXfsDepth = 0;
    parse(
        part,
        [&](std::string_view name, const Elements::Attributes& attributes) {
            ++depth;
            if (name == "numFmt") {
                const int id = numberOf(attributes, "numFmtId", -1);
                if (id >= 0 && m_formatCodes.size() < 65536)
                    m_formatCodes[id] = valueOf(attributes, "formatCode");
            } else if (name == "cellXfs") {
                cellXfsDepth = depth;
            } else if (name == "xf" && cellXfsDepth && depth == cellXfsDepth + 1 &&
                       m_xfNumberFormats.size() < 1000000) {
                m_xfNumberFormats.push_back(numberOf(attributes, "numFmtId", 0));
            }
        },
        [&](std::string_view) {
            if (depth == cellXfsDepth)
                cellXfsDepth = 0;
            --depth;
        });
}

SheetText::DateFormat XlsxBookFacts::cellFormat(size_t xf) const
{
    if (xf >= m_xfNumberFormats.size())
        return {};
    const int id = m_xfNumberFormats[xf];
    const auto code = m_formatCodes.find(id);
    if (code != m_formatCodes.end())
        return SheetText::dateFormatOf(code->second);
    return SheetText::builtinDateFormat(id);
}
