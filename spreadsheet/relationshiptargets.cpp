/*
 * Rewrites absolute Target attributes in package relationship parts so that they point relative to
 * the folder of the part the relationships speak for. makeRelative skips parts without such a
 * target, then runs a SAX parse with TargetRewriter. The rewriter copies the input through byte
 * for byte, replacing only the start tags it changes; m_copied marks how far the copy has got, and
 * finish copies the rest. A part that fails to parse, or has nothing to change, is left as it was.
 */
#include "spreadsheet/relationshiptargets.h"

#include "spreadsheet/xmlattribute.h"

#include <orcus/sax_parser.hpp>

#include <exception>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Copies the part as it is, except the start tag of each relationship with an absolute
// internal target, which is written anew with the target made relative.
class TargetRewriter
{
public:
    TargetRewriter(const QByteArray& part, std::string_view fromFolder, QByteArray* out)
        : m_part(part), m_fromFolder(fromFolder), m_out(out)
    {}

    void doctype(const orcus::sax::doctype_declaration&) {}
    void start_declaration(std::string_view) {}
    void end_declaration(std::string_view) {}
    void end_element(const orcus::sax::parser_element&) {}
    void characters(std::string_view, bool) {}

    // An element's attributes are reported before its start_element, so they are collected here
    // and examined there.
    void attribute(const orcus::sax::parser_attribute& attribute)
    {
        m_attributes.push_back(
            {std::string(attribute.ns), std::string(attribute.name), std::string(attribute.value)});
    }

    void start_element(const orcus::sax::parser_element& element)
    {
        std::vector<Attribute> attributes;
        // The swap also empties m_attributes for the next element.
        attributes.swap(m_attributes);
        if (element.name != "Relationship")
            return;
        Attribute* target = nullptr;
        for (Attribute& attribute : attributes) {
            if (!attribute.ns.empty())
                continue;
            if (attribute.name == "TargetMode" && attribute.value == "External")
                return; // a link out of the package
            if (attribute.name == "Target")
                target = &attribute;
        }
        // Only targets starting with '/' are absolute; relative ones already work.
        if (!target || target->value.empty() || target->value.front() != '/')
            return;
        target->value = RelationshipTargets::relative(target->value, m_fromFolder);

        // The tag is rebuilt with every attribute in its original order, the target now relative.
        std::string tag = "<";
        if (!element.ns.empty())
            tag.append(element.ns).append(1, ':');
        tag.append(element.name);
        for (const Attribute& attribute : attributes)
            appendXmlAttribute(tag, attribute.ns, attribute.name, attribute.value);
        // Keeps an empty element empty when the original tag ended in "/>".
        const bool empty = element.end_pos >= 2 && m_part.at(element.end_pos - 2) == '/';
        tag.append(empty ? "/>" : ">");
        // Bytes since the last rewritten tag go out unchanged, then the new tag, and copying
        // resumes after the old tag.
        m_out->append(m_part.constData() + m_copied, element.begin_pos - m_copied);
        m_out->append(tag.data(), qsizetype(tag.size()));
        m_copied = element.end_pos;
        m_rewrote = true;
    }

    bool rewroteAny() const { return m_rewrote; }
    void finish() { m_out->append(m_part.constData() + m_copied, m_part.size() - m_copied); }

private:
    struct Attribute
    {
        std::string ns, name, value;
    };
    const QByteArray& m_part;
    std::string_view m_fromFolder;
    QByteArray* m_out;
    std::vector<Attribute> m_attributes;
    std::ptrdiff_t m_copied = 0;
    bool m_rewrote = false;
};

} // namespace

bool RelationshipTargets::isRelationshipPart(const QString& name)
{
    return name.endsWith(QLatin1String(".rels"), Qt::CaseInsensitive);
}

std::string RelationshipTargets::relative(std::string_view absolute, std::string_view fromFolder)
{
    while (!absolute.empty() && absolute.front() == '/')
        absolute.remove_prefix(1);
    // Step up out of the folders the target does not share, then down into its own.
    std::string up;
    // From "x/y/" towards "xl/a.xml": "x/y/" becomes "x/" then empty, giving "../../xl/a.xml";
    // from "xl/" nothing is climbed, giving "a.xml".
    while (!fromFolder.empty() && !absolute.starts_with(fromFolder)) {
        // The folder above, found before the folder's own last character, so that every
        // step is shorter: a crafted name like "/" or "a//" must not step in place.
        const size_t slash = fromFolder.size() < 2
                                 ? std::string_view::npos
                                 : fromFolder.find_last_of('/', fromFolder.size() - 2);
        fromFolder =
            slash == std::string_view::npos ? std::string_view() : fromFolder.substr(0, slash + 1);
        up.append("../");
    }
    return up.append(absolute.substr(fromFolder.size()));
}

bool RelationshipTargets::makeRelative(const QString& name, const QByteArray& part, QByteArray* out)
{
    // A cheap text check spares the parse for the usual part with only relative targets.
    if (!part.contains("Target=\"/") && !part.contains("Target='/"))
        return false;
    // "xl/_rels/workbook.xml.rels" speaks for "xl/workbook.xml", whose folder is "xl/".
    const std::string path = name.toStdString();
    // "_rels/.rels" gives the empty folder: the package root, from which the target without its
    // slash is already relative.
    const size_t rels = path.rfind("_rels/");
    const std::string fromFolder = rels == std::string::npos ? std::string() : path.substr(0, rels);
    QByteArray rewritten;
    rewritten.reserve(part.size() + 256);
    TargetRewriter rewriter(part, fromFolder, &rewritten);
    try {
        orcus::sax_parser<TargetRewriter> parser(part.constData(), std::size_t(part.size()),
                                                 rewriter);
        parser.parse();
    } catch (const std::exception&) {
        return false;
    }
    if (!rewriter.rewroteAny())
        return false;
    rewriter.finish();
    *out = std::move(rewritten);
    return true;
}
