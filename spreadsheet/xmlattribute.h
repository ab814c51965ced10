#pragma once

#include <string>
#include <string_view>

// Appends ` prefix:name="value"` to a start tag being written anew, the value escaped for a
// double-quoted attribute. An empty prefix writes the bare name.
inline void appendXmlAttribute(std::string& tag, std::string_view prefix, std::string_view name,
                               std::string_view value)
{
    tag.push_back(' ');
    if (!prefix.empty())
        tag.append(prefix).push_back(':');
    tag.append(name).append("=\"");
    for (const char c : value) {
        switch (c) {
        case '&':
            tag.append("&amp;");
            break;
        case '<':
            tag.append("&lt;");
            break;
        case '"':
            tag.append("&quot;");
            break;
        default:
            tag.push_back(c);
        }
    }
    tag.push_back('"');
}
