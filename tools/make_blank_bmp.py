#!/usr/bin/env python3
"""Writes zero.bmp: a small white picture that stands in for a sender logo left out.

usage: make_blank_bmp.py <output.bmp>
"""

import struct
import sys

WIDTH = 8
HEIGHT = 8


def blank_bmp(width, height):
    row = b"\xff\xff\xff" * width
    row += b"\x00" * (-len(row) % 4)  # rows are padded to whole 32-bit words
    pixels = row * height
    header_size = 14 + 40
    file_header = struct.pack("<2sIHHI", b"BM", header_size + len(pixels), 0, 0, header_size)
    # BITMAPINFOHEADER: 24 bits per pixel, uncompressed, 96 dpi (3780 pixels per metre).
    info_header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels),
                              3780, 3780, 0, 0)
    return file_header + info_header + pixels


def main(argv):
    if len(argv) != 2:
        sys.stderr.write("usage: make_blank_bmp.py <output.bmp>\n")
        return 2
    with open(argv[1], "wb") as out:
        out.write(blank_bmp(WIDTH, HEIGHT))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
