/*
 * Opens, for cairo, the font files Qt shapes with, and caches the results behind one mutex. Faces
 * are keyed by family, style name, weight, style and the requested bold and italic; advance
 * shortfalls are keyed by face and glyph. open() asks fontconfig for every file of the family and
 * keeps the first whose head table equals the one QRawFont reads. The FreeType face is attached to
 * the cairo face as user data, so cairo closes it through doneFace, and advanceShortfall reads it
 * back through kFaceKey.
 */
#include "report/cairofontfaces.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H
#include FT_ADVANCES_H

#include <cmath>
#include <memory>

namespace {

// Only the key's address matters: it names the slot that holds the FreeType face.
const cairo_user_data_key_t kFaceKey{};

void doneFace(void* face)
{
    FT_Done_Face(static_cast<FT_Face>(face));
}

QByteArray sfntTable(FT_Face face, FT_ULong tag)
{
    FT_ULong length = 0;
    // The first call only asks for the length. A failure or an empty table gives an empty array,
    // which never equals Qt's non-empty head table.
    if (FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) != 0 || length == 0)
        return {};
    QByteArray table(qsizetype(length), Qt::Uninitialized);
    if (FT_Load_Sfnt_Table(face, tag, 0, reinterpret_cast<FT_Byte*>(table.data()), &length) != 0)
        return {};
    return table;
}

struct PatternDeleter
{
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

} // namespace

CairoFontFaces::CairoFontFaces()
{
    // Without a library, open() refuses every font, so face() returns nullptr throughout.
    if (FT_Init_FreeType(&m_library) != 0)
        m_library = nullptr;
}

CairoFontFaces& CairoFontFaces::instance()
{
    static CairoFontFaces* faces = new CairoFontFaces; // lives as long as cairo's caches
    return *faces;
}

cairo_font_face_t* CairoFontFaces::face(const QRawFont& font, bool bold, bool italic)
{
    const QByteArray key = font.familyName().toUtf8() + '\n' + font.styleName().toUtf8() + '\n' +
                           QByteArray::number(font.weight()) + '\n' +
                           QByteArray::number(int(font.style())) + '\n' +
                           QByteArray::number(int(bold) * 2 + int(italic));
    const QMutexLocker lock(&m_mutex);
    auto it = m_faces.constFind(key);
    // A nullptr result is stored as well, so a font that cannot be opened is not searched for
    // again.
    if (it == m_faces.constEnd())
        it = m_faces.insert(key, open(font, bold, italic));
    return *it;
}

double CairoFontFaces::advanceShortfall(cairo_font_face_t* face, quint32 glyph)
{
    const auto key = std::make_pair(face, glyph);
    const QMutexLocker lock(&m_mutex);
    auto it = m_shortfalls.constFind(key);
    if (it != m_shortfalls.constEnd())
        return *it;
    auto* ft = static_cast<FT_Face>(cairo_font_face_get_user_data(face, &kFaceKey));
    FT_Fixed advance = 0;
    double shortfall = 0;
    if (ft && ft->units_per_EM > 0 && FT_Get_Advance(ft, glyph, FT_LOAD_NO_SCALE, &advance) == 0) {
        // Example: an advance of 1229 units in a 2048-unit em is 600.09765625 thousandths, so the
        // shortfall is 0.00009765625 em. A face without an attached FreeType face, or a failed
        // lookup, gives 0, which is cached too.
        const double exact = 1000.0 * double(advance) / ft->units_per_EM;
        shortfall = (exact - std::trunc(exact)) / 1000.0;
    }
    return *m_shortfalls.insert(key, shortfall);
}

cairo_font_face_t* CairoFontFaces::open(const QRawFont& font, bool bold, bool italic)
{
    if (!m_library || !font.isValid())
        return nullptr;
    const QByteArray head = font.fontTable("head");
    if (head.isEmpty())
        return nullptr; // not an sfnt font: nothing to check the file against
    // Every face of the family is tried: the one whose header is Qt's is the file Qt uses.
    Pattern wanted(FcPatternCreate());
    FcPatternAddString(wanted.get(), FC_FAMILY,
                       reinterpret_cast<const FcChar8*>(font.familyName().toUtf8().constData()));
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, nullptr);
    FcFontSet* found = FcFontList(nullptr, wanted.get(), objects);
    FcObjectSetDestroy(objects);
    if (!found)
        return nullptr;
    FT_Face match = nullptr;
    for (int i = 0; i < found->nfont && !match; ++i) {
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetString(found->fonts[i], FC_FILE, 0, &file) != FcResultMatch)
            continue;
        // A pattern without an index leaves 0, the file's first face.
        FcPatternGetInteger(found->fonts[i], FC_INDEX, 0, &index);
        FT_Face face = nullptr;
        if (FT_New_Face(m_library, reinterpret_cast<const char*>(file), index, &face) != 0)
            continue;
        if (sfntTable(face, TTAG_head) == head)
            match = face;
        else
            FT_Done_Face(face);
    }
    FcFontSetDestroy(found);
    if (!match)
        return nullptr;
    // Qt emboldens a regular face asked for bold and slants an upright one asked for italic.
    const bool faceBold = (match->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(match, FT_SFNT_OS2));
    // A face counts as bold by its style flag or by an OS/2 weight class of 600 or more.
    const bool heavy = faceBold || (os2 && os2->usWeightClass >= 600);
    const bool slanted = (match->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    if ((bold && !heavy) || (italic && !slanted)) {
        // A refused face is closed here, because cairo never received it.
        FT_Done_Face(match);
        return nullptr;
    }
    cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(match, 0);
    // Attaching ties the FreeType face's lifetime to the cairo face; when attaching fails, both
    // are released.
    if (cairo_font_face_set_user_data(face, &kFaceKey, match, doneFace) != CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(face);
        FT_Done_Face(match);
        return nullptr;
    }
    return face;
}
