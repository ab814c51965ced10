#pragma once

#include <QFontMetricsF>
#include <QHash>
#include <QStringView>

#include <array>

// Estimates the advance of a line from the advances of its letters and the kerning of each
// pair of neighbours, each measured once per font. Shaping a whole line costs far more than
// adding up what was learnt, and the line breaker asks for the width of every prefix that
// ends at a space. For the usual Latin and Cyrillic fonts the estimate is exact; a font
// that shapes beyond pairs (ligatures of three letters, contextual forms) is caught when an
// estimate is checked against the exact measure, and is measured exactly from then on.
class LetterWidths
{
public:
    explicit LetterWidths(const QFontMetricsF& metrics);

    // A text is shaped as one run in the script of its letters, digits and signs taking
    // theirs; kerning differs between scripts and never crosses from one run to the next.
    enum Script
    {
        Unestimable = -1,
        Common,
        Latin,
        Cyrillic
    };
    // Common for digits and signs alone; Unestimable for marks, tabs, invisible letters,
    // surrogates, other scripts, and Latin and Cyrillic letters mixed.
    static Script scriptOf(QStringView text);
    // A letter to shape a pair after, so that digits and signs are shaped in the script as
    // they are in a text of it; empty for Common.
    static QString leadOf(Script script);

    // The advance of letter c after previous (a null previous: c starts the text).
    double next(Script script, QChar previous, QChar c);
    double estimate(Script script, QStringView text);

    // How far from a limit an estimate still decides on which side of it the exact width is.
    double margin() const { return m_margin; }
    // Whether an estimate of a text in script, nearer a limit than the margin, may decide alone.
    // Text fonts join no Cyrillic letters, digits or signs beyond kerned pairs: once the
    // estimates of such texts came out exact many times, only one near decision in a few
    // dozen is still measured, to catch a font that does. Latin texts are always measured
    // (fi, ffl).
    bool decidesNearLimit(Script script);
    // False once an estimate came out different from the exact measure of the same text.
    bool trusted() const { return m_trusted; }
    void check(Script script, double estimate, double exact);

private:
    double letter(QChar c);
    double pair(Script script, QChar a, QChar b);

    QFontMetricsF m_metrics;
    double m_margin;
    bool m_trusted = true;
    struct Proof
    {
        int agreed = 0;        // exact measures that matched the estimate
        int nearDecisions = 0; // near decisions since the last one measured
    };
    std::array<Proof, 3> m_proofs; // by script
    // Latin, Cyrillic and the common punctuation below U+0500 at hand, the rest hashed.
    std::array<double, 0x500> m_low;
    QHash<char16_t, double> m_high;
    QHash<quint64, double> m_pairs; // the kerning of a pair in a script'
    QHash<quint32, double> m_leads; // the advance of the script's lead and a letter
    // The pairs met last, by a hash of their key: a line breaker asks for every pair of
    // every line, and most are the same few hundred.
    struct RecentPair
    {
        quint64 key = ~quint64(0);
        double kerning = 0;
    };
    std::array<RecentPair, 2048> m_recentPairs;
};
