#pragma once

#include <QString>

// What the user chose in the envelope type dialog, carried to the layouts and the print log:
// the envelope type, whether the recipient's or the sender's data is left blank (printed
// white on white, keeping its place) and whether the logo gives way to the blank picture.
struct EnvelopeChoice
{
    bool komu = false;
    bool otkogo = false;
    bool logoHidden = false;
    QString razmer = QStringLiteral("C5"); // "C6", "DL", "C5", "C4" or "FR" (a template)
    // Names and addresses too long for their boxes print smaller (down to 70 % of their
    // size); chosen when the fit check before printing finds such texts.
    bool shrinkToFit = false;
    bool printShpi = false; // registered and valuable envelopes take a postal identifier
};
