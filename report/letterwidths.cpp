#include "report/letterwidths.h"

#include <QString>

#include <cmath>
#include <limits>

namespace {
constexpr double kUnknown = std::numeric_limits<double>::quiet_NaN();
// Enough pairs for every address of a long run; past it the hash starts over.
constexpr qsizetype kMostPairs = 1 << 16;
// Exact measures of a script's texts that must match their estimates before estimates near a
// limit decide alone, and how many near decisions there are to each one still measured.
constexpr int kAgreementsToTrust = 64;
constexpr int kMeasuredOnceIn = 32;

bool estimableLetter(char16_t c)
{
    if (c < 0x20)
        return false;
    if (c < 0x7f)
        return true;
    // Latin-1 and Latin Extended without the soft hyphen, which is drawn only at a break.
    if (c >= 0xa0 && c < 0x250)
        return c != 0xad;
    if (c >= 0x400 && c < 0x483) // Cyrillic up to its combining marks
        return true;
    if (c >= 0x48a && c < 0x500)
        return true;
    // Dashes, quotes, bullets, the ellipsis and per mille; the numero and rouble signs.
    if ((c >= 0x2010 && c < 0x2028) || (c >= 0x2030 && c < 0x203b))
        return true;
    return c == 0x2116 || c == 0x20bd;
}
} // namespace

// What pairs miss (a ligature of three letters, say) is a small part of one letter: a quarter
// of the line height leaves room for it many times over.
LetterWidths::LetterWidths(const QFontMetricsF& metrics)
    : m_metrics(metrics), m_margin(metrics.height() / 4)
{
    m_low.fill(kUnknown);
}

LetterWidths::Script LetterWidths::scriptOf(QStringView text)
{
    Script script = Common;
    for (const QChar c : text) {
        if (!estimableLetter(c.unicode()))
            return Unestimable;
        const char16_t code = c.unicode();
        Script own = Common;
        if (code < 0x80) { // the script of ASCII and of Cyrillic without a look-up per letter
            if ((code | 0x20) >= u'a' && (code | 0x20) <= u'z')
                own = Latin;
        } else if (code >= 0x400 && code < 0x500) {
            own = Cyrillic; // its marks were turned away above
        } else if (c.script() == QChar::Script_Latin) {
            own = Latin;
        } else if (c.script() == QChar::Script_Cyrillic) {
            own = Cyrillic;
        }
        if (own == Common)
            continue;
        if (script != Common && script != own)
            return Unestimable;
        script = own;
    }
    return script;
}

QString LetterWidths::leadOf(Script script)
{
    if (script == Latin)
        return QStringLiteral("n");
    if (script == Cyrillic)
        return QStringLiteral("н");
    return {};
}

double LetterWidths::letter(QChar c)
{
    const char16_t code = c.unicode();
    if (code < m_low.size()) {
        double& known = m_low[code];
        if (std::isnan(known))
            known = m_metrics.horizontalAdvance(QString(c));
        return known;
    }
    auto it = m_high.constFind(code);
    if (it == m_high.cend())
        it = m_high.insert(code, m_metrics.horizontalAdvance(QString(c)));
    return *it;
}

double LetterWidths::pair(Script script, QChar a, QChar b)
{
    const quint64 key = quint64(script) << 32 | quint32(a.unicode()) << 16 | b.unicode();
    RecentPair& recent = m_recentPairs[(key * 0x9E3779B97F4A7C15u) >> 53];
    if (recent.key == key)
        return recent.kerning;
    auto it = m_pairs.constFind(key);
    if (it == m_pairs.cend()) {
        if (m_pairs.size() >= kMostPairs)
            m_pairs.clear();
        // Measured after a letter of the script; that letter's own kerning with a cancels out.
        const QString lead = leadOf(script);
        // The lead with a serves every pair a begins: a new pair costs one shaping.
        const quint32 leadKey = quint32(script) << 16 | a.unicode();
        auto led = m_leads.constFind(leadKey);
        if (led == m_leads.cend())
            led = m_leads.insert(leadKey, m_metrics.horizontalAdvance(lead + a));
        const double kerning = m_metrics.horizontalAdvance(lead + a + b) - *led - letter(b);
        it = m_pairs.insert(key, kerning);
    }
    recent = {key, *it};
    return *it;
}

double LetterWidths::next(Script script, QChar previous, QChar c)
{
    return previous.isNull() ? letter(c) : letter(c) + pair(script, previous, c);
}

double LetterWidths::estimate(Script script, QStringView text)
{
    double sum = 0;
    QChar previous;
    for (const QChar c : text) {
        sum += next(script, previous, c);
        previous = c;
    }
    return sum;
}

bool LetterWidths::decidesNearLimit(Script script)
{
    if (!m_trusted || (script != Common && script != Cyrillic))
        return false;
    Proof& proof = m_proofs[script];
    if (proof.agreed < kAgreementsToTrust)
        return false;
    proof.nearDecisions = (proof.nearDecisions + 1) % kMeasuredOnceIn;
    return proof.nearDecisions != 0;
}

void LetterWidths::check(Script script, double estimate, double exact)
{
    // Advances are whole 64ths of a pixel, so a sum of them is exact in a double.
    if (estimate != exact)
        m_trusted = false;
    else if (script != Unestimable)
        ++m_proofs[script].agreed;
}
