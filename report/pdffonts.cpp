/*
 * Collects the fonts met while pages are drawn and writes each as a subset CID font at the end.
 * face() sorts every QRawFont size into one entry per font file by an identity key, or marks it
 * for drawing as outlines. use() records each glyph drawn with its width, and noteLetters()
 * records the characters drawn. write() runs once after all pages: it rebuilds an OpenType file
 * from the sample's tables in sfnt() and subsets it with HarfBuzz to the used glyphs. It then
 * writes the font stream, descriptor, CID font, ToUnicode map and Type0 font into the object
 * face() reserved.
 */
#include "report/pdffonts.h"

#include "report/pdffile.h"

#include <QtEndian>

#include <hb-subset.h>

#include <cstring>
#include <memory>

namespace {

using PdfSyntax::appendHex4;
using PdfSyntax::appendInteger;
using PdfSyntax::appendNumber;

// Tables a PDF reader may look at in an embedded font; layout tables are not among them.
const char* const kTrueTypeTables[] = {"head", "hhea", "maxp", "OS/2", "hmtx", "cmap", "loca",
                                       "glyf", "name", "post", "cvt ", "fpgm", "prep", "gasp"};
// The slant an italic made from an upright face is printed with, as Qt's PDF writer does.
constexpr double kSyntheticSlant = 0.3;

// For outlines in a CFF table: the TrueType outline and hinting tables are left out of this list,
// and CFF stands in their place.
const char* const kCffTables[] = {"head", "hhea", "maxp", "OS/2", "hmtx",
                                  "cmap", "CFF ", "name", "post"};

// Reads a four-character name as a big-endian 32-bit number, as OpenType directories store tags,
// so "head" gives 0x68656164; the name must have four bytes, hence the trailing space in "cvt "
// and "CFF ".
quint32 tag(const char* name)
{
    return qFromBigEndian<quint32>(name);
}

// OpenType table checksum: the table is zero-padded to a multiple of four bytes and summed as
// big-endian 32-bit words, wrapping at 32 bits; a 5-byte table gets 3 zero bytes and two words,
// while for an 8-byte one the outer % 4 makes the padding 0 rather than 4.
quint32 tableChecksum(const QByteArray& table)
{
    quint32 sum = 0;
    QByteArray padded = table;
    padded.append(QByteArray((4 - padded.size() % 4) % 4, '\0'));
    for (qsizetype i = 0; i < padded.size(); i += 4)
        sum += qFromBigEndian<quint32>(padded.constData() + i);
    return sum;
}

// The glyph count stored at byte 4 of maxp; 0 when the table is missing or shorter than six bytes,
// which embeddable() takes as not an OpenType font.
int glyphCount(const QRawFont& raw)
{
    const QByteArray maxp = raw.fontTable("maxp");
    return maxp.size() >= 6 ? qFromBigEndian<quint16>(maxp.constData() + 4) : 0;
}

// The six capital letters that tell a subset's name from the full font's.
QByteArray subsetTag(int font)
{
    // The index is written in base 26 into the last four letters, least significant at the end: 0
    // leaves "MVAAAA+", 1 gives "MVAAAB+" and 27 gives "MVAABB+"; digits past four are dropped, so
    // tags repeat from 26^4 fonts on.
    QByteArray tagged("MVAAAA+");
    for (int i = 5; i >= 2 && font > 0; --i, font /= 26)
        tagged[i] = char('A' + font % 26);
    return tagged;
}

// Family and style are joined and cut down to what may stand in a PDF name: family "A B" with
// style "Bold" gives "ABBold", and a name with nothing left becomes "Font".
QByteArray postScriptName(const QRawFont& raw)
{
    QByteArray name;
    const QString full = raw.familyName() + raw.styleName();
    for (const QChar c : full) {
        // The lower bound keeps NUL away from strchr, which would otherwise match the string's
        // terminator.
        if (c.unicode() > 32 && c.unicode() < 127 && !std::strchr("()<>[]{}/%#", char(c.unicode())))
            name.append(char(c.unicode()));
    }
    return name.isEmpty() ? QByteArray("Font") : name;
}

// Lets unique_ptr release each HarfBuzz object with its own destroy function, so every early
// return in write() frees what was made.
struct HbDeleter
{
    void operator()(hb_blob_t* blob) const { hb_blob_destroy(blob); }
    void operator()(hb_face_t* face) const { hb_face_destroy(face); }
    void operator()(hb_subset_input_t* input) const { hb_subset_input_destroy(input); }
};
template <typename T> using HbPointer = std::unique_ptr<T, HbDeleter>;

} // namespace

// Sets one bit per UTF-16 unit: 'A' (65) sets bit 1 of word 1. Surrogate halves are skipped, so
// letters outside the basic plane are never offered to toUnicode().
void PdfFonts::noteLetters(QStringView text)
{
    for (const QChar c : text) {
        if (!c.isSurrogate())
            m_letters[c.unicode() / 64] |= quint64(1) << (c.unicode() % 64);
    }
}

// Compares what the QRawFont was asked to be with what the file holds; missing tables read as
// upright with weight 400. A bold request on a file below DemiBold gets the post table's rule
// thickness over head's units per em (50 over 1000 gives 0.05), or 1/24 when either is missing. An
// italic request on an upright file gets kSyntheticSlant. font is set to 0 so that face() goes on
// to find the real index.
PdfFonts::Face PdfFonts::madeBy(const QRawFont& raw)
{
    // What the font file itself is: its italic flags and weight class.
    const QByteArray os2 = raw.fontTable("OS/2");
    const QByteArray head = raw.fontTable("head");
    const quint16 selection = os2.size() >= 64 ? qFromBigEndian<quint16>(os2.constData() + 62) : 0;
    const quint16 macStyle = head.size() >= 46 ? qFromBigEndian<quint16>(head.constData() + 44) : 0;
    const bool italicFile = (selection & 0x0201) || (macStyle & 0x0002);
    const int weightClass = os2.size() >= 6 ? qFromBigEndian<quint16>(os2.constData() + 4) : 400;
    Face made;
    made.font = 0;
    if (raw.weight() >= QFont::Bold && weightClass < QFont::DemiBold) {
        const QByteArray post = raw.fontTable("post");
        const double em = head.size() >= 20 ? qFromBigEndian<quint16>(head.constData() + 18) : 0;
        const int rule = post.size() >= 12 ? qFromBigEndian<qint16>(post.constData() + 10) : 0;
        made.thickening = rule > 0 && em > 0 ? rule / em : 1.0 / 24;
    }
    if (raw.style() != QFont::StyleNormal && !italicFile)
        made.slant = kSyntheticSlant;
    return made;
}

// Returns the cached Face when this exact QRawFont was met before, scanning m_sizes in order;
// otherwise it builds one, finds or creates the font entry by identity, and caches the result,
// non-embeddable ones included, so each size is resolved once.
PdfFonts::Face PdfFonts::face(const QRawFont& raw)
{
    for (const auto& [size, face] : std::as_const(m_sizes)) {
        if (size == raw)
            return face;
    }
    Face face = madeBy(raw);
    if (face.font >= 0) {
        // The family, face and header tell one font file from another.
        QByteArray identity = raw.familyName().toUtf8();
        identity += '\0' + raw.styleName().toUtf8() + '\0' + QByteArray::number(raw.weight()) +
                    '\0' + QByteArray::number(int(raw.style())) + '\0' +
                    raw.fontTable("head").mid(0, 36);
        // -2 marks an identity not seen yet; -1 is stored for a font that cannot be embedded, so
        // embeddable() runs once per font file.
        int index = m_byIdentity.value(identity, -2);
        if (index == -2 && !embeddable(raw)) {
            index = -1;
            m_byIdentity.insert(identity, index);
        } else if (index == -2) {
            // A new entry reserves its Type0 object number now, so page resources can name it long
            // before write() fills it; widths start at -1 (unused) for every glyph maxp counts,
            // with at least one slot.
            index = int(m_fonts.size());
            Font made;
            made.sample = raw;
            made.object = m_file.reserve();
            made.widths.assign(size_t(qMax(glyphCount(raw), 1)), -1.0f);
            m_fonts.append(std::move(made));
            m_byIdentity.insert(identity, index);
        }
        face.font = index;
    }
    m_sizes.append({raw, face});
    return face;
}

// A font is embedded only with a head table of at least 54 bytes, at least one glyph, glyf or CFF
// outlines and a licence that allows it; a missing OS/2 table reads as licence 0 and passes.
bool PdfFonts::embeddable(const QRawFont& raw)
{
    if (raw.fontTable("head").size() < 54 || glyphCount(raw) == 0)
        return false; // not an OpenType font: bitmaps, Type 1
    if (raw.fontTable("glyf").isEmpty() && raw.fontTable("CFF ").isEmpty())
        return false; // CFF2 and other outlines the subsetter may not keep
    // The font's licence: a font that may not be embedded, or only as bitmaps, is not.
    const QByteArray os2 = raw.fontTable("OS/2");
    const quint16 licence = os2.size() >= 10 ? qFromBigEndian<quint16>(os2.constData() + 8) : 0;
    return (licence & 0x000f) != 0x0002 && !(licence & 0x0200);
}

// Marks a glyph used and returns its width in thousandths of the em, computed once from Qt's
// advance at the run's pixel size: 12 px at pixel size 24 gives 500. Indexes past maxp's count
// grow the table; at pixel size 0 the width is 0, which still counts as used.
double PdfFonts::use(int font, quint32 glyph, const QRawFont& raw)
{
    Font& f = m_fonts[font];
    if (glyph >= f.widths.size())
        f.widths.resize(glyph + 1, -1.0f);
    float& width = f.widths[glyph];
    if (width < 0) {
        QPointF advance;
        raw.advancesForGlyphIndexes(&glyph, &advance, 1);
        width = float(raw.pixelSize() > 0 ? advance.x() * 1000 / raw.pixelSize() : 0);
    }
    return width;
}

// Builds a standalone OpenType file from the sample's tables for HarfBuzz to subset: only the
// tables listed for its outline kind, absent ones skipped, sorted by tag as a table directory
// needs. outlinesInCff chooses the list, the version tag and later the PDF font types.
QByteArray PdfFonts::sfnt(const QRawFont& raw, bool* outlinesInCff) const
{
    *outlinesInCff = raw.fontTable("glyf").isEmpty() && !raw.fontTable("CFF ").isEmpty();
    QList<QPair<quint32, QByteArray>> tables;
    const auto add = [&](const char* name) {
        QByteArray table = raw.fontTable(name);
        if (!table.isEmpty())
            tables.append({tag(name), std::move(table)});
    };
    if (*outlinesInCff) {
        for (const char* name : kCffTables)
            add(name);
    } else {
        for (const char* name : kTrueTypeTables)
            add(name);
    }
    std::sort(tables.begin(), tables.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    // The table directory of an OpenType file, then the tables, each on four bytes.
    QByteArray file(12 + 16 * tables.size(), '\0');
    const quint16 count = quint16(tables.size());
    // Header search fields: for 9 tables the largest power of two is 8, so log is 3, the search
    // range 128 and the range shift 9*16-128 = 16.
    quint16 power = 1, log = 0;
    while (power * 2 <= count) {
        power *= 2;
        ++log;
    }
    qToBigEndian<quint32>(*outlinesInCff ? tag("OTTO") : 0x00010000u, file.data());
    qToBigEndian<quint16>(count, file.data() + 4);
    qToBigEndian<quint16>(quint16(power * 16), file.data() + 6);
    qToBigEndian<quint16>(log, file.data() + 8);
    qToBigEndian<quint16>(quint16(count * 16 - power * 16), file.data() + 10);
    for (qsizetype i = 0; i < tables.size(); ++i) {
        char* entry = file.data() + 12 + 16 * i;
        qToBigEndian<quint32>(tables[i].first, entry);
        qToBigEndian<quint32>(tableChecksum(tables[i].second), entry + 4);
        // Each table's offset is the file size before it is appended; padding each to four bytes
        // keeps the next one aligned.
        qToBigEndian<quint32>(quint32(file.size()), entry + 8);
        qToBigEndian<quint32>(quint32(tables[i].second.size()), entry + 12);
        file.append(tables[i].second);
        file.append(QByteArray((4 - file.size() % 4) % 4, '\0'));
    }
    return file;
}

// Builds the W array from used glyphs only: each run of consecutive used glyphs becomes its first
// index and a bracketed list of widths. Widths -1, 500, 600, -1, 250 give a run at 1 with 500 and
// 600 and a run at 4 with 250; no used glyph gives an empty array.
QByteArray PdfFonts::widthArray(const Font& font)
{
    QByteArray out("[");
    size_t g = 0;
    while (g < font.widths.size()) {
        if (font.widths[g] < 0) {
            ++g;
            continue;
        }
        appendInteger(out, qint64(g));
        out.append('[');
        for (; g < font.widths.size() && font.widths[g] >= 0; ++g) {
            appendNumber(out, font.widths[g]);
            out.append(' ');
        }
        out.append("]\n");
    }
    out.append(']');
    return out;
}

QByteArray PdfFonts::toUnicode(const Font& font) const
{
    // Which letter each glyph used stands for, so that text can be found and copied: of the
    // letters drawn, the first the font maps to the glyph. Ligatures come out as the
    // presentation forms fonts map them from (U+FB01 and the like), which readers unfold.
    std::vector<char16_t> letters(font.widths.size(), 0);
    QList<QChar> candidates;
    // Candidates run in code order, so a glyph reached by several letters keeps the lowest.
    for (char16_t c = 0x20; c < 0xffff; ++c) {
        if ((m_letters[c / 64] >> (c % 64) & 1) || (c >= 0xfb00 && c <= 0xfb06))
            candidates.append(QChar(c));
    }
    QList<quint32> glyphs(candidates.size());
    int found = int(glyphs.size());
    font.sample.glyphIndexesForChars(candidates.constData(), int(candidates.size()), glyphs.data(),
                                     &found);
    for (qsizetype i = 0; i < found && i < candidates.size(); ++i) {
        const quint32 g = glyphs[i];
        // Glyph 0 is the missing glyph and is never mapped; glyphs not drawn get no entry.
        if (g != 0 && g < letters.size() && font.widths[g] >= 0 && letters[g] == 0)
            letters[g] = candidates[i].unicode();
    }
    QByteArray entries;
    int inBlock = 0;
    QByteArray block;
    // Writes pending entries as one bfchar block; blocks hold at most 100 entries, so 250 mapped
    // glyphs become blocks of 100, 100 and 50.
    const auto flush = [&] {
        if (inBlock == 0)
            return;
        appendInteger(entries, inBlock);
        entries.append(" beginbfchar\n");
        entries.append(block);
        entries.append("endbfchar\n");
        block.clear();
        inBlock = 0;
    };
    for (size_t g = 0; g < letters.size(); ++g) {
        if (letters[g] == 0)
            continue;
        block.append('<');
        appendHex4(block, quint32(g));
        block.append("> <");
        appendHex4(block, letters[g]);
        block.append(">\n");
        if (++inBlock == 100)
            flush();
    }
    flush();
    // A two-byte code space, matching the Identity-H codes the pages show, which are the glyph
    // indexes themselves.
    return "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
           "/CIDSystemInfo <</Registry (Adobe) /Ordering (UCS) /Supplement 0>> def\n"
           "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
           "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n" +
           entries + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

// Must run once, after all pages, since widths and letters are complete only then. It stops at the
// first font HarfBuzz cannot take, leaving the fonts before it written and setting error when one
// is given.
bool PdfFonts::write(QString* error)
{
    for (int index = 0; index < m_fonts.size(); ++index) {
        const Font& font = m_fonts[index];
        bool cff = false;
        const QByteArray whole = sfnt(font.sample, &cff);
        // The blob reads whole in place, so whole is declared before it and outlives the blob,
        // face and subset, which are destroyed first.
        HbPointer<hb_blob_t> blob(hb_blob_create(whole.constData(), unsigned(whole.size()),
                                                 HB_MEMORY_MODE_READONLY, nullptr, nullptr));
        HbPointer<hb_face_t> face(hb_face_create(blob.get(), 0));
        HbPointer<hb_subset_input_t> input(hb_subset_input_create_or_fail());
        if (!input) {
            if (error)
                *error = QStringLiteral("Не хватило памяти для шрифта «%1».")
                             .arg(font.sample.familyName());
            return false;
        }
        hb_set_t* glyphs = hb_subset_input_glyph_set(input.get());
        // Glyph 0 is kept in every subset as the missing glyph.
        hb_set_add(glyphs, 0);
        for (size_t g = 0; g < font.widths.size(); ++g) {
            if (font.widths[g] >= 0)
                hb_set_add(glyphs, hb_codepoint_t(g));
        }
        // The pages name glyphs by their place in the full font.
        hb_subset_input_set_flags(input.get(), HB_SUBSET_FLAGS_RETAIN_GIDS);
        // Layout tables are dropped: the pages already hold shaped glyphs.
        hb_set_t* dropped = hb_subset_input_set(input.get(), HB_SUBSET_SETS_DROP_TABLE_TAG);
        for (const char* layout : {"GSUB", "GPOS", "GDEF", "morx", "kern"})
            hb_set_add(dropped, tag(layout));
        HbPointer<hb_face_t> subset(hb_subset_or_fail(face.get(), input.get()));
        if (!subset) {
            if (error)
                *error = QStringLiteral("Шрифт «%1» не удалось встроить в PDF.")
                             .arg(font.sample.familyName());
            return false;
        }
        HbPointer<hb_blob_t> packed(hb_face_reference_blob(subset.get()));
        unsigned length = 0;
        const char* data = hb_blob_get_data(packed.get(), &length);
        // Copies the subset's bytes before packed is released at the end of the iteration.
        const QByteArray fontFile(data, qsizetype(length));

        const QByteArray name = subsetTag(index) + postScriptName(font.sample);
        const QByteArray head = font.sample.fontTable("head");
        // Design units become thousandths of the em: with 2048 units per em an xMin of -200 gives
        // about -97.7; a head shorter than 54 bytes leaves the box at zero.
        const double em = head.size() >= 54 ? qFromBigEndian<quint16>(head.constData() + 18) : 1000;
        const auto design = [&](int offset) {
            return head.size() >= 54 ? qFromBigEndian<qint16>(head.constData() + offset) * 1000 / em
                                     : 0.0;
        };
        // Qt metrics are pixels at the sample's size; dividing by that size and scaling by 1000
        // gives glyph space, with 1 as a floor against division by zero.
        const double pixels = qMax(1.0, font.sample.pixelSize());
        const int fileObject = m_file.reserve();
        const int descriptor = m_file.reserve();
        const int descendant = m_file.reserve();
        const int mapping = m_file.reserve();
        // A TrueType stream states its length as Length1; a CFF-based stream instead carries
        // Subtype OpenType and goes in FontFile3.
        QByteArray extra("/Length1 ");
        appendInteger(extra, fontFile.size());
        if (cff)
            extra = "/Subtype/OpenType";
        m_file.writeStream(fileObject, extra, fontFile);

        QByteArray d("<</Type/FontDescriptor/FontName/");
        d.append(name);
        // Flags 4 is symbolic and 68 adds italic; the sample's requested style decides, not the
        // file's own.
        d.append(font.sample.style() == QFont::StyleNormal ? "/Flags 4" : "/Flags 68");
        d.append("/FontBBox[");
        for (const int offset : {36, 38, 40, 42}) {
            appendNumber(d, design(offset));
            d.append(' ');
        }
        d.append("]/ItalicAngle ");
        d.append(font.sample.style() == QFont::StyleNormal ? "0" : "-12");
        d.append("/Ascent ");
        appendNumber(d, font.sample.ascent() * 1000 / pixels);
        d.append("/Descent ");
        appendNumber(d, -font.sample.descent() * 1000 / pixels);
        d.append("/CapHeight ");
        appendNumber(d, font.sample.capHeight() * 1000 / pixels);
        d.append("/StemV 80");
        d.append(cff ? "/FontFile3 " : "/FontFile2 ");
        appendInteger(d, fileObject);
        d.append(" 0 R>>");
        m_file.writeObject(descriptor, d);

        QByteArray c("<</Type/Font/Subtype/");
        // CIDs here equal glyph indexes, so the TrueType descendant maps them with an identity
        // CIDToGIDMap; DW 0 gives glyphs missing from W no width.
        c.append(cff ? "CIDFontType0" : "CIDFontType2");
        c.append("/BaseFont/");
        c.append(name);
        c.append("/CIDSystemInfo<</Registry(Adobe)/Ordering(Identity)/Supplement 0>>"
                 "/FontDescriptor ");
        appendInteger(c, descriptor);
        c.append(" 0 R/DW 0/W ");
        c.append(widthArray(font));
        if (!cff)
            c.append("/CIDToGIDMap/Identity");
        c.append(">>");
        m_file.writeObject(descendant, c);

        m_file.writeStream(mapping, QByteArray(), toUnicode(font));

        QByteArray t("<</Type/Font/Subtype/Type0/BaseFont/");
        t.append(name);
        t.append("/Encoding/Identity-H/DescendantFonts[");
        appendInteger(t, descendant);
        t.append(" 0 R]/ToUnicode ");
        appendInteger(t, mapping);
        t.append(" 0 R>>");
        // The Type0 font fills the object face() reserved, which page resources already name.
        m_file.writeObject(font.object, t);
    }
    return true;
}
