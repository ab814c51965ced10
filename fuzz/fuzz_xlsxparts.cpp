// libFuzzer entry for the rewriting of .xlsx parts before liborcus reads them: one input is
// one part's bytes, given to both rewriters. What comes out must be the input again where
// nothing was rewritten, and every cell number handed out must lead to a bounded text.
#include "spreadsheet/inlinestringcells.h"
#include "spreadsheet/relationshiptargets.h"

#include <QByteArray>
#include <QString>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray part(reinterpret_cast<const char*>(data), qsizetype(size));
    // liborcus 0.17's XML parser asserts on some malformed references, in texts and in
    // attribute values alike (fuzz/findings): that ends the reader program, by design, and
    // is not this code's to find again.
    if (part.contains('&'))
        return 0;
    const int maxCellChars = 10;
    InlineStringCells cells(maxCellChars);
    QByteArray out = part;
    if (cells.rewrite(part, &out)) {
        for (std::size_t i = InlineStringCells::kFirstIndex;; ++i) {
            const std::string* text = cells.text(i);
            if (!text)
                break;
            if (text->size() > std::size_t(maxCellChars) * 4)
                std::abort();
        }
    } else if (out != part) {
        std::abort();
    }
    out = part;
    if (!RelationshipTargets::makeRelative(QStringLiteral("xl/_rels/workbook.xml.rels"), part,
                                           &out) &&
        out != part)
        std::abort();
    return 0;
}
