#pragma once

class QString;

// The fonts envelopes are drawn with: the Play families and the stencil digits (ZIPcode).
namespace EnvelopeFonts {

// Registers them for this run. Each file is taken from the base folder, else from the
// program's own folder (a package keeps it there, apart from the user's data); a file found
// in neither is skipped, and the system's copy of the family, if any, serves.
void registerFrom(const QString& baseFolder);

} // namespace EnvelopeFonts
