#pragma once

#include <QByteArray>

#include <cstddef>
#include <string>
#include <vector>

// liborcus 0.17 reads a cell that keeps its text in the worksheet itself (t="inlineStr", as
// openpyxl, XlsxWriter's constant-memory mode and many accounting programs write them) as an
// empty cell, without a word. Before the parser sees a worksheet, each such cell is turned
// into a shared-string cell whose number, from kFirstIndex on, points into the table of
// texts kept here; the parser then places it like any other cell.
class InlineStringCells
{
public:
    // Above any number a shared-string table within the read limits can reach.
    static constexpr std::size_t kFirstIndex = std::size_t(1) << 30;

    explicit InlineStringCells(int maxCellChars) : m_maxCellChars(maxCellChars) {}

    // Rewrites a worksheet part. False leaves *out alone: the part holds no inline-string
    // cell, or is not well-formed, which the parser then reports itself.
    bool rewrite(const QByteArray& part, QByteArray* out);

    // The text of a cell number that rewrite() handed out; null for any other number.
    const std::string* text(std::size_t index) const;

private:
    int m_maxCellChars;
    std::vector<std::string> m_texts;
};
