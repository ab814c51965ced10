#pragma once

// The windows are drawn in Tahoma, which a Linux desktop lacks. Wine's metric-compatible
// Tahoma (Debian's fonts-wine) lies outside the folders the font system searches, so it is
// added for this run; without it, Tahoma falls back to Arial's metric twins.
namespace UiFonts {

void install();

} // namespace UiFonts
