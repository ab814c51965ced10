#pragma once

#include <QPixmap>

// The example window's picture of the import layout: the notice that the import starts at
// row 3, a heading, and a small sheet with the title row, the column headings and two
// sample recipients. Drawn by the program, 768 x 545 pixels.
namespace ImportLayoutPicture {
QPixmap draw();
} // namespace ImportLayoutPicture
