#!/usr/bin/env python3
"""Builds zipcode.TTF, the "ZIPcode" stencil font for the postal index on envelopes.

Every digit is drawn from the segment table below: a solid bar on top and the digit's
strokes in a cell of two stacked squares. Lengths are in millimetres at the printed size
of 52 pt, where one em is 18.35 mm.

usage: make_zipcode_font.py <output.ttf>
"""

import math
import os
import sys

from fontTools.fontBuilder import FontBuilder
from fontTools.pens.ttGlyphPen import TTGlyphPen

UNITS_PER_EM = 1000
EM_MM = 18.35

ADVANCE_MM = 9.0
BAR_WIDTH_MM = 7.0
BAR_HEIGHT_MM = 2.0
CELL_LEFT_MM = 1.0  # right of the bar's left edge
CELL_TOP_MM = 4.0  # below the top of the bar
CELL_WIDTH_MM = 5.0
CELL_HEIGHT_MM = 10.0
STROKE_MM = 0.8

# Measured downwards from the top of the bar. The baseline sits under the lowest stroke,
# and the ascent reaches exactly the top of the bar, so a line of digits set into a box
# starts with the bars at the box's top edge.
BASELINE_MM = CELL_TOP_MM + CELL_HEIGHT_MM + STROKE_MM / 2
DESCENT_MM = 1.0

# Segments in cell coordinates: x 0..5, y 0..10, y pointing down.
SEGMENTS = {
    "T": ((0, 0), (5, 0)),
    "M": ((0, 5), (5, 5)),
    "B": ((0, 10), (5, 10)),
    "UL": ((0, 0), (0, 5)),
    "UR": ((5, 0), (5, 5)),
    "LL": ((0, 5), (0, 10)),
    "LR": ((5, 5), (5, 10)),
    "DU": ((5, 0), (0, 5)),
    "DL": ((5, 5), (0, 10)),
}

DIGITS = {
    "0": ("T", "UR", "LR", "B", "LL", "UL"),
    "1": ("DU", "UR", "LR"),
    "2": ("T", "UR", "DL", "B"),
    "3": ("T", "DU", "M", "DL"),
    "4": ("UL", "M", "UR", "LR"),
    "5": ("T", "UL", "M", "LR", "B"),
    "6": ("DU", "LL", "B", "LR", "M"),
    "7": ("T", "DU", "LL"),
    "8": ("T", "UR", "LR", "B", "LL", "UL", "M"),
    "9": ("M", "UL", "T", "UR", "DL"),
}

DIGIT_NAMES = ["zero", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine"]

# Characters that get the empty glyph, so that text in this font never falls back to
# another font: printable Latin, Latin-1 and Latin Extended-A, Cyrillic, common punctuation.
BLANK_RANGES = [(0x20, 0x7E), (0xA0, 0x17F), (0x400, 0x45F), (0x2010, 0x2027), (0x2116, 0x2116)]


def units(mm):
    return int(round(mm * UNITS_PER_EM / EM_MM))


def to_font(x_mm, y_down_mm):
    """Millimetres from the glyph origin / top of the bar to font units (y up)."""
    return units(x_mm), units(BASELINE_MM - y_down_mm)


def draw_polygon(pen, points_mm):
    points = [to_font(x, y) for x, y in points_mm]
    # TrueType fills outer contours drawn clockwise (with y pointing up).
    area = sum(x0 * y1 - x1 * y0 for (x0, y0), (x1, y1) in zip(points, points[1:] + points[:1]))
    if area > 0:
        points.reverse()
    pen.moveTo(points[0])
    for point in points[1:]:
        pen.lineTo(point)
    pen.closePath()


def draw_stroke(pen, start, end):
    """A straight stroke with square ends: the centre line grown by half the width all round."""
    (x0, y0), (x1, y1) = start, end
    length = math.hypot(x1 - x0, y1 - y0)
    dx, dy = (x1 - x0) / length, (y1 - y0) / length
    half = STROKE_MM / 2
    ex, ey = dx * half, dy * half  # along the stroke
    nx, ny = -dy * half, dx * half  # across the stroke
    draw_polygon(pen, [
        (x0 - ex + nx, y0 - ey + ny),
        (x1 + ex + nx, y1 + ey + ny),
        (x1 + ex - nx, y1 + ey - ny),
        (x0 - ex - nx, y0 - ey - ny),
    ])


def digit_glyph(digit):
    pen = TTGlyphPen(None)
    draw_polygon(pen, [(0, 0), (BAR_WIDTH_MM, 0), (BAR_WIDTH_MM, BAR_HEIGHT_MM), (0, BAR_HEIGHT_MM)])
    scale_x = CELL_WIDTH_MM / 5
    scale_y = CELL_HEIGHT_MM / 10
    for name in DIGITS[digit]:
        (sx, sy), (ex, ey) = SEGMENTS[name]
        draw_stroke(pen,
                    (CELL_LEFT_MM + sx * scale_x, CELL_TOP_MM + sy * scale_y),
                    (CELL_LEFT_MM + ex * scale_x, CELL_TOP_MM + ey * scale_y))
    return pen.glyph()


def empty_glyph():
    return TTGlyphPen(None).glyph()


def build(path):
    advance = units(ADVANCE_MM)
    ascent = units(BASELINE_MM)
    descent = units(DESCENT_MM)

    glyph_order = [".notdef", "blank"] + DIGIT_NAMES
    glyphs = {".notdef": empty_glyph(), "blank": empty_glyph()}
    cmap = {}
    for first, last in BLANK_RANGES:
        for code in range(first, last + 1):
            cmap[code] = "blank"
    for digit, name in zip("0123456789", DIGIT_NAMES):
        glyphs[name] = digit_glyph(digit)
        cmap[ord(digit)] = name

    builder = FontBuilder(UNITS_PER_EM, isTTF=True)
    builder.setupGlyphOrder(glyph_order)
    builder.setupCharacterMap(cmap)
    builder.setupGlyf(glyphs)
    # Every glyph starts at the origin (the bar's left edge), so the left side bearing is 0.
    builder.setupHorizontalMetrics({name: (advance, 0) for name in glyph_order})
    builder.setupHorizontalHeader(ascent=ascent, descent=-descent, lineGap=0)
    builder.setupNameTable({
        "familyName": "ZIPcode",
        "styleName": "Regular",
        "uniqueFontIdentifier": "Marvento: ZIPcode Regular",
        "fullName": "ZIPcode",
        "psName": "ZIPcode",
        "version": "Version 1.000",
        "manufacturer": "Marvento",
        "description": "Stencil digits for the postal index of Russian envelopes",
    })
    builder.setupOS2(
        version=4,
        achVendID="MRVT",
        xAvgCharWidth=advance,
        usWeightClass=400,
        usWidthClass=5,
        fsSelection=0x40 | 0x80,  # REGULAR, USE_TYPO_METRICS
        sTypoAscender=ascent,
        sTypoDescender=-descent,
        sTypoLineGap=0,
        usWinAscent=ascent,
        usWinDescent=descent,
        sxHeight=units(CELL_HEIGHT_MM / 2),
        sCapHeight=units(BASELINE_MM),
        usDefaultChar=0,
        usBreakChar=0x20,
        ulCodePageRange1=(1 << 0) | (1 << 2),  # Latin 1, Cyrillic
    )
    builder.setupPost(isFixedPitch=1)
    # A fixed date keeps the build reproducible.
    stamp = int(os.environ.get("SOURCE_DATE_EPOCH", "1704067200")) + 2082844800
    builder.updateHead(created=stamp, modified=stamp)
    builder.font.recalcTimestamp = False
    builder.save(path)


def main(argv):
    if len(argv) != 2:
        sys.stderr.write("usage: make_zipcode_font.py <output.ttf>\n")
        return 2
    build(argv[1])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
