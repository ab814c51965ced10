#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QRawFont>

#include <array>
#include <vector>

class PdfFile;

// The fonts of a PDF file: each font file met in the glyph runs drawn becomes one embedded font,
// whatever the sizes it is drawn in, subset to the glyphs used. Glyphs are addressed by their
// index in the font, so the drawing can be written before the subset is made.
class PdfFonts
{
public:
    explicit PdfFonts(PdfFile& file) : m_file(file) {}

    // Letters drawn, for telling readers which letters the glyphs stand for.
    void noteLetters(QStringView text);
    // How a run's glyphs are drawn: in which of the file's fonts (-1: as outlines, for a font
    // that cannot be embedded), with what slant (an italic Qt makes by slanting an upright
    // face) and what thickening (a bold Qt makes from a lighter face: the font's rule
    // thickness, in ems).
    struct Face
    {
        int font = -1;
        double slant = 0;
        double thickening = 0;
    };
    Face face(const QRawFont& raw);
    // Marks a glyph as used; its width, in thousandths of the em as the file gives it.
    double use(int font, quint32 glyph, const QRawFont& raw);
    // The object every page's resources name the font by.
    int object(int font) const { return m_fonts[font].object; }
    int count() const { return int(m_fonts.size()); }

    // Writes every font with its subset, widths and text mapping. False when a font cannot be
    // subset.
    bool write(QString* error);

private:
    struct Font
    {
        QRawFont sample; // a size of the font, for its tables
        int object = 0;
        std::vector<float> widths; // by glyph; negative: not used
    };

    static bool embeddable(const QRawFont& raw);
    static Face madeBy(const QRawFont& raw);
    QByteArray sfnt(const QRawFont& raw, bool* outlinesInCff) const;
    QByteArray toUnicode(const Font& font) const;
    static QByteArray widthArray(const Font& font);

    PdfFile& m_file;
    QList<Font> m_fonts;
    // Each size of a font is its own QRawFont; one compare tells the last met apart.
    QList<QPair<QRawFont, Face>> m_sizes;
    QHash<QByteArray, int> m_byIdentity;
    std::array<quint64, 1024> m_letters{}; // the basic plane, a bit a letter
};
