/*
 * Adapts liborcus's import callbacks so that parsing an .xlsx fills one SheetData with the chosen
 * sheet's cells. The factory hands out one Strings table, one References resolver and two Sheet
 * objects: the first sheet that append_sheet accepts gets m_read, which writes into the SheetData,
 * and every other sheet gets m_ignored, whose null data makes put drop its cells. Strings turns
 * shared-string numbers into QStrings, replaying read-ahead parts and falling back to inline cell
 * texts. Sheet turns each cell call into a SheetCell at 1-based coordinates and shows numbers
 * under a date format as dates, whether the format arrives before or after the value. Formula
 * holds a formula cell's stored result until commit passes it to its Sheet.
 */
#include "spreadsheet/orcussheetfactory.h"

#include "spreadsheet/inlinestringcells.h"
#include "spreadsheet/sharedstringparts.h"
#include "spreadsheet/sheetdata.h"
#include "spreadsheet/sheetreaderror.h"
#include "spreadsheet/xlsxbookfacts.h"

#include <QDate>
#include <QTime>

#include <cmath>
#include <deque>
#include <map>
#include <utility>

namespace ss = orcus::spreadsheet;

namespace {

// Cuts a UTF-8 text to at most `chars` characters' worth of bytes without splitting one.
std::string_view cutUtf8(std::string_view s, int chars)
{
    // A UTF-8 character takes at most 4 bytes, so `chars` characters never need more than chars *
    // 4 bytes; with chars 1000 the text is cut at byte 4000.
    const size_t limit = size_t(chars) * 4;
    if (s.size() <= limit)
        return s;
    size_t cut = limit;
    // s[cut] is in range because s.size() > limit here; stepping back over continuation bytes
    // (10xxxxxx) lands the cut on the start of a character, e.g. a 3-byte character starting at
    // byte 3998 moves the cut from 4000 to 3998.
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80)
        --cut;
    return s.substr(0, cut);
}

QString textOf(std::string_view s, int chars)
{
    const std::string_view cut = cutUtf8(s, chars);
    QString text = QString::fromUtf8(cut.data(), qsizetype(cut.size()));
    // The byte cut only bounds the bytes: 4000 ASCII bytes still decode to 4000 characters, so the
    // QString is truncated to `chars` UTF-16 units.
    if (text.size() > chars)
        text.truncate(chars);
    return text;
}

} // namespace

// ---- shared strings ---------------------------------------------------------------------

class OrcusSheetFactory::Strings : public ss::iface::import_shared_strings
{
public:
    Strings(const ReadLimits& limits, const InlineStringCells* inlineCells,
            const SharedStringParts* parts)
        : m_limits(limits), m_inlineCells(inlineCells), m_parts(parts)
    {}

    size_t append(std::string_view s) override
    {
        // The stand-in of a part read ahead: the calls liborcus would have made on it.
        if (const auto* part = m_parts ? m_parts->partFor(s) : nullptr) {
            m_items.reserve(m_items.size() + part->calls.size());
            for (const SharedStringParts::Call& call : part->calls) {
                switch (call.kind) {
                case SharedStringParts::Call::Append:
                    // The part's texts outlive the parse: they are not copied.
                    m_items.push_back(cutUtf8(part->text(call), m_limits.maxCellChars));
                    break;
                case SharedStringParts::Call::AppendSegment:
                    append_segment(part->text(call));
                    break;
                case SharedStringParts::Call::CommitSegments:
                    commit_segments();
                    break;
                }
            }
            // The index of the last item the replay added, or 0 when it added none.
            return m_items.empty() ? 0 : m_items.size() - 1;
        }
        return store(s);
    }
    // add is append: equal texts are not merged, each gets its own index.
    size_t add(std::string_view s) override { return append(s); }
    // Run formatting is ignored: only the text of a segment is kept.
    void set_segment_font(size_t) override {}
    void set_segment_bold(bool) override {}
    void set_segment_italic(bool) override {}
    void set_segment_font_name(std::string_view) override {}
    void set_segment_font_size(double) override {}
    void set_segment_font_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t,
                                ss::color_elem_t) override
    {}
    void append_segment(std::string_view s) override
    {
        // The joined segments stop growing once they reach maxCellChars * 4 bytes; with 1000 that
        // is 4000 bytes, possibly plus one last piece, and store cuts the whole again.
        if (m_segments.size() < size_t(m_limits.maxCellChars) * 4)
            m_segments.append(cutUtf8(s, m_limits.maxCellChars));
    }
    size_t commit_segments() override
    {
        // The joined runs become one item like any appended text; the buffer is cleared so the
        // next item's runs start empty.
        const size_t index = append(m_segments);
        m_segments.clear();
        return index;
    }

    // A text of liborcus's, or one put together here: kept in a copy of its own.
    size_t store(std::string_view s)
    {
        // A deque never moves its existing elements when one is added, so the string_views in
        // m_items into earlier copies stay valid; a vector's growth would leave them dangling.
        m_items.push_back(m_owned.emplace_back(cutUtf8(s, m_limits.maxCellChars)));
        return m_items.size() - 1;
    }

    // Each text is converted once: cells that repeat it (a group name, say) share it.
    QString text(size_t index) const
    {
        if (index < m_items.size()) {
            // m_converted grows lazily to the table's size; a null QString in it marks a text not
            // yet converted.
            if (index >= m_converted.size())
                m_converted.resize(m_items.size());
            QString& text = m_converted[index];
            if (text.isNull())
                text = textOf(m_items[index], m_limits.maxCellChars);
            return text;
        }
        // An index past the table's items is looked up among the inline cell texts; those are
        // converted on every call, not cached, and an unknown index yields a null QString.
        if (const std::string* text = m_inlineCells ? m_inlineCells->text(index) : nullptr)
            return textOf(*text, m_limits.maxCellChars);
        return {};
    }

private:
    const ReadLimits& m_limits;
    const InlineStringCells* m_inlineCells;
    const SharedStringParts* m_parts;
    std::vector<std::string_view> m_items; // into m_owned or a part read ahead
    std::deque<std::string> m_owned;       // keeps its elements where they are
    mutable std::vector<QString> m_converted;
    std::string m_segments;
};

// ---- formulas: only the result the file stored counts -------------------------------------

class OrcusSheetFactory::Formula : public ss::iface::import_formula
{
public:
    // Each Sheet owns one Formula, which writes through this pointer back into that sheet.
    explicit Formula(Sheet* sheet) : m_sheet(sheet) {}
    void set_position(ss::row_t row, ss::col_t col) override
    {
        // A new position drops any result left from the previous formula.
        m_row = row;
        m_col = col;
        m_cell = SheetCell();
    }
    // The formula itself and its sharing are ignored: only the result stored in the file becomes
    // the cell.
    void set_formula(ss::formula_grammar_t, std::string_view) override {}
    void set_shared_formula_index(size_t) override {}
    void set_result_string(std::string_view value) override;
    void set_result_value(double value) override;
    void set_result_bool(bool value) override
    {
        m_cell.text = value ? QStringLiteral("True") : QStringLiteral("False");
    }
    // An empty result commits an empty cell at the position.
    void set_result_empty() override { m_cell = SheetCell(); }
    void commit() override;

private:
    Sheet* m_sheet;
    ss::row_t m_row = -1;
    ss::col_t m_col = -1;
    SheetCell m_cell;
};

// ---- sheet --------------------------------------------------------------------------------

class OrcusSheetFactory::Sheet : public ss::iface::import_sheet
{
public:
    Sheet(SheetData* data, const Strings* strings, const ReadLimits& limits,
          const XlsxBookFacts* facts)
        : m_data(data), m_strings(strings), m_limits(limits), m_facts(facts), m_formula(this)
    {}

    // The same Formula object serves every formula cell of this sheet, one at a time between
    // set_position and commit.
    ss::iface::import_formula* get_formula() override { return &m_formula; }

    void set_auto(ss::row_t row, ss::col_t col, std::string_view s) override
    {
        SheetCell cell;
        cell.text = textOf(s, m_limits.maxCellChars);
        put(row, col, std::move(cell));
    }
    void set_string(ss::row_t row, ss::col_t col, ss::string_id_t index) override
    {
        SheetCell cell;
        cell.text = m_strings->text(index);
        put(row, col, std::move(cell));
    }
    void set_value(ss::row_t row, ss::col_t col, double value) override
    {
        SheetCell cell;
        cell.text = SheetText::number(value);
        cell.number = true;
        cell.value = value;
        put(row, col, std::move(cell));
    }
    void set_bool(ss::row_t row, ss::col_t col, bool value) override
    {
        SheetCell cell;
        cell.text = value ? QStringLiteral("True") : QStringLiteral("False");
        put(row, col, std::move(cell));
    }
    void set_date_time(ss::row_t row, ss::col_t col, int year, int month, int day, int hour,
                       int minute, double second) override
    {
        SheetCell cell;
        // Fractions of a second are dropped: 30.7 seconds shows as 30.
        cell.text = SheetText::dateTime(QDate(year, month, day), QTime(hour, minute, int(second)));
        put(row, col, std::move(cell));
    }
    // A number in a date format reads as the date it shows. The format comes after the
    // value for a plain cell, and before it for a formula whose result arrives later.
    void set_format(ss::row_t row, ss::col_t col, size_t xf) override
    {
        // Cells of the ignored sheet and columns beyond those the SheetData keeps need no date
        // handling.
        if (!m_data || !m_facts || row < 0 || col < 0 || col >= m_data->columns())
            return;
        const SheetText::DateFormat format = m_facts->cellFormat(xf);
        if (!format.any())
            return;
        // The stored cell at this position tells whether its value has already come.
        const SheetCell& stored = m_data->cell(int(row) + 1, int(col) + 1);
        // The value came first (a plain cell): it is shown as a date at once and put back as text.
        if (stored.number) {
            SheetCell cell = stored;
            cell.text = SheetText::serialDateTime(cell.value, m_facts->date1904(), format.date,
                                                  format.time);
            cell.number = false;
            put(row, col, std::move(cell));
        } else if (stored.text.isEmpty() && int(m_dateCells.size()) < m_limits.maxRows) {
            // Remembered for a value still to come; empty cells of a formatted column are
            // many, hence the bound.
            m_dateCells[{int(row) + 1, int(col) + 1}] = format;
        }
    }
    void set_format(ss::row_t, ss::col_t, ss::row_t, ss::col_t, size_t) override {}
    void fill_down_cells(ss::row_t, ss::col_t, ss::row_t) override {}
    // The full Excel grid: 1048576 rows by 16384 columns.
    ss::range_size_t get_sheet_size() const override { return {1048576, 16384}; }

    // Orcus counts from 0; the sheet from 1.
    void put(ss::row_t row, ss::col_t col, SheetCell cell)
    {
        // Rows past the grid are dropped rather than stored.
        if (!m_data || row < 0 || col < 0 || row >= 1048576)
            return;
        // A number arriving after its date format (a formula's result) is shown as the remembered
        // date instead; entries stay in the map after use.
        if (cell.number && !m_dateCells.empty()) {
            const auto date = m_dateCells.find({int(row) + 1, int(col) + 1});
            if (date != m_dateCells.end()) {
                cell.text = SheetText::serialDateTime(cell.value, m_facts->date1904(),
                                                      date->second.date, date->second.time);
                cell.number = false;
            }
        }
        // setCell refuses a cell once more than maxRows rows hold kept cells; the exception ends
        // the whole parse, and the reader turns it into its message.
        if (!m_data->setCell(int(row) + 1, int(col) + 1, std::move(cell), m_limits.maxRows))
            throw SheetReadError(SheetText::tooManyRows(m_limits.maxRows));
    }
    const ReadLimits& limits() const { return m_limits; }

private:
    SheetData* m_data; // null for sheets that are not read
    const Strings* m_strings;
    const ReadLimits& m_limits;
    const XlsxBookFacts* m_facts;
    // Kept cells, still without a value, whose format shows a date: by row and column.
    std::map<std::pair<int, int>, SheetText::DateFormat> m_dateCells;
    Formula m_formula;
};

void OrcusSheetFactory::Formula::set_result_string(std::string_view value)
{
    // Each result replaces whatever the cell held, so only the last result reported counts.
    m_cell = SheetCell();
    m_cell.text = textOf(value, m_sheet->limits().maxCellChars);
}

void OrcusSheetFactory::Formula::set_result_value(double value)
{
    m_cell = SheetCell();
    m_cell.text = SheetText::number(value);
    m_cell.number = true;
    m_cell.value = value;
}

// Going through put applies a date format remembered for this position, since a formula's result
// arrives after its format.
void OrcusSheetFactory::Formula::commit()
{
    m_sheet->put(m_row, m_col, std::move(m_cell));
    // The moved-from cell is reset so the next formula starts from an empty one.
    m_cell = SheetCell();
}

// ---- A1 references (the parser asks for them to place shared formulas and ranges) --------

class OrcusSheetFactory::References : public ss::iface::import_reference_resolver
{
public:
    // Turns an A1 reference into 0-based coordinates: "$B$12" gives column 2 and row 12, so {row
    // 11, column 1}; the sheet stays 0.
    ss::src_address_t resolve_address(std::string_view address) override
    {
        // An optional sheet name before '!' is not looked at: only one sheet is read.
        const size_t bang = address.rfind('!');
        if (bang != std::string_view::npos)
            address.remove_prefix(bang + 1);
        ss::src_address_t result{0, 0, 0};
        size_t i = 0;
        int column = 0, row = 0;
        if (i < address.size() && address[i] == '$')
            ++i;
        // The bounds stop each loop before int can overflow: after "ZZZ" (18278) one more letter
        // is taken, then accumulation stops, and any letters left make i differ from the size and
        // the address is refused. Lowercase letters are refused the same way.
        for (; i < address.size() && address[i] >= 'A' && address[i] <= 'Z' && column < 20000; ++i)
            column = column * 26 + (address[i] - 'A' + 1);
        if (i < address.size() && address[i] == '$')
            ++i;
        for (; i < address.size() && address[i] >= '0' && address[i] <= '9' && row < 2000000; ++i)
            row = row * 10 + (address[i] - '0');
        // A missing column or row, or any character left over, fails the whole read.
        if (column == 0 || row == 0 || i != address.size())
            throw SheetReadError(QStringLiteral("неверная ссылка на ячейку в книге"));
        result.row = row - 1;
        result.column = column - 1;
        return result;
    }
    ss::src_range_t resolve_range(std::string_view range) override
    {
        // "A1:B2" gives two corners; a single address gives a one-cell range.
        const size_t colon = range.find(':');
        if (colon == std::string_view::npos) {
            const ss::src_address_t one = resolve_address(range);
            return {one, one};
        }
        return {resolve_address(range.substr(0, colon)), resolve_address(range.substr(colon + 1))};
    }
};

// ---- factory ------------------------------------------------------------------------------

OrcusSheetFactory::OrcusSheetFactory(SheetData* sheet, const ReadLimits& limits,
                                     const InlineStringCells* inlineCells,
                                     const XlsxBookFacts* facts,
                                     const SharedStringParts* sharedStrings)
    : m_strings(std::make_unique<Strings>(limits, inlineCells, sharedStrings)),
      m_references(std::make_unique<References>()), m_facts(facts),
      m_read(std::make_unique<Sheet>(sheet, m_strings.get(), limits, facts)),
      m_ignored(std::make_unique<Sheet>(nullptr, m_strings.get(), limits, facts))
{}

// Defined here, where the nested classes are complete, because unique_ptr's deleter needs their
// full types.
OrcusSheetFactory::~OrcusSheetFactory() = default;

ss::iface::import_shared_strings* OrcusSheetFactory::get_shared_strings()
{
    return m_strings.get();
}

ss::iface::import_reference_resolver*
OrcusSheetFactory::get_reference_resolver(ss::formula_ref_context_t)
{
    return m_references.get();
}

ss::iface::import_sheet* OrcusSheetFactory::append_sheet(ss::sheet_t index, std::string_view name)
{
    // When the workbook facts name an active sheet it is chosen by name, otherwise the sheet at
    // index 0.
    const bool wanted =
        m_facts && !m_facts->activeSheet().empty() ? name == m_facts->activeSheet() : index == 0;
    // Only the first match is read: a later sheet with the same name, or any sheet once
    // m_readIndex is set, gets the ignored sheet.
    if (m_readIndex < 0 && wanted) {
        m_readIndex = index;
        m_readName = std::string(name);
        return m_read.get();
    }
    return m_ignored.get();
}

ss::iface::import_sheet* OrcusSheetFactory::get_sheet(std::string_view name)
{
    // Lookups find the read sheet only after append_sheet has chosen it; any other name or index
    // gets the ignored sheet.
    if (m_readIndex >= 0 && name == m_readName)
        return m_read.get();
    return m_ignored.get();
}

ss::iface::import_sheet* OrcusSheetFactory::get_sheet(ss::sheet_t index)
{
    if (m_readIndex >= 0 && index == m_readIndex)
        return m_read.get();
    return m_ignored.get();
}
