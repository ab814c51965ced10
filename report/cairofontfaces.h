#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QRawFont>

typedef struct _cairo_font_face cairo_font_face_t;
typedef struct FT_LibraryRec_* FT_Library;

// The font files behind Qt's fonts, opened for cairo, so that a PDF written through cairo
// embeds the very outlines Qt shaped with. A font is accepted only when fontconfig finds its
// file and the file's header matches the one Qt reads; faces Qt would embolden or slant
// itself are refused, since cairo draws those differently.
class CairoFontFaces
{
public:
    // Shared by every file the process writes: cairo keeps faces in caches of its own for as
    // long as the process runs, so they must never be closed under it.
    static CairoFontFaces& instance();

    // The face for glyphs shaped in font (as requested: bold, italic), owned here; nullptr
    // when it cannot be drawn as Qt draws it.
    cairo_font_face_t* face(const QRawFont& font, bool bold, bool italic);

    // How far, in ems, a PDF viewer's pen falls short of cairo's after the glyph: cairo
    // writes each advance cut to thousandths of an em but counts on the exact advance when it
    // places the next glyph. face must come from face().
    double advanceShortfall(cairo_font_face_t* face, quint32 glyph);

private:
    CairoFontFaces();
    cairo_font_face_t* open(const QRawFont& font, bool bold, bool italic);

    QMutex m_mutex;
    FT_Library m_library = nullptr;
    QHash<QByteArray, cairo_font_face_t*> m_faces;
    QHash<std::pair<cairo_font_face_t*, quint32>, double> m_shortfalls;
};
