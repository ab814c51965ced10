#pragma once

#include <QByteArray>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Reads the shared-string parts of an .xlsx ahead of liborcus, whose namespace-aware token
// parser takes about as long over the table of texts as over the sheet itself. A part of
// the plain form Excel and most writers use (default namespace, <si> of <t>, of rich-text
// runs <r> and of phonetic readings) is read here with liborcus's plain XML parser, the
// same calls liborcus would make on its string table noted in order; the part is replaced
// by a stand-in holding one text, a key, so that the calls are made at the moment liborcus
// reads the part (it follows the workbook's relationships to it, which this class does not
// second-guess). Any other form, or a part that is not well-formed, is left to liborcus.
class SharedStringParts
{
public:
    // One call liborcus makes on its string table, with its text in the part's texts.
    struct Call
    {
        enum Kind
        {
            Append,        // a plain text
            AppendSegment, // one rich-text run
            CommitSegments // the runs so far make one text
        };
        Kind kind;
        std::size_t at = 0;
        std::size_t size = 0;
    };
    struct Part
    {
        std::vector<Call> calls;
        std::string texts; // all of them, one after the other
        std::string_view text(const Call& call) const
        {
            return std::string_view(texts).substr(call.at, call.size);
        }
    };

    SharedStringParts();

    // Reads a part; true replaces *part with its stand-in.
    bool takeOver(const QByteArray& contents, QByteArray* part);

    // The part whose stand-in holds `text`; null for any other text.
    const Part* partFor(std::string_view text) const;

private:
    std::string m_key; // unguessable, so that no text of the file can pass for a stand-in
    std::vector<Part> m_parts;
};
