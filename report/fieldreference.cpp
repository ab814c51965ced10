/*
 * Cuts template text into literal runs and [SOURCE."Field"] references with a small scanner.
 * readReference checks one candidate at a bracket, and split walks the text, keeping whatever
 * fails as literal characters; references and expand are built on split's pieces. format writes
 * the inverse form, which scans back to the same pair when the source has no outer spaces and
 * neither part holds a character the scanner rejects.
 */
#include "report/fieldreference.h"

namespace {

// Reads a reference starting at text[from] == '['; returns the index after its ']' or -1.
qsizetype readReference(const QString& text, qsizetype from, FieldReference* reference)
{
    // The first `."` after the bracket ends the source, even if it lies beyond a later bracket;
    // the checks below turn such a span away.
    const qsizetype dot = text.indexOf(QStringLiteral(".\""), from + 1);
    if (dot < 0)
        return -1;
    const QString source = text.mid(from + 1, dot - from - 1);
    // In "[x [A."b"]" the source found from the first bracket is "x [A", so that bracket stays
    // literal and the second one is read as a reference.
    if (source.isEmpty() || source.contains(QLatin1Char('[')) ||
        source.contains(QLatin1Char(']')) || source.contains(QLatin1Char('"')))
        return -1;
    const qsizetype close = text.indexOf(QStringLiteral("\"]"), dot + 2);
    if (close < 0)
        return -1;
    const QString field = text.mid(dot + 2, close - dot - 2);
    // A field may not hold a quote or span lines.
    if (field.isEmpty() || field.contains(QLatin1Char('"')) || field.contains(QLatin1Char('\n')))
        return -1;
    reference->source = source.trimmed();
    reference->field = field;
    // For "[A."x"]" from 0: dot is 2, the source is "A", close is 5, the field is "x", and the
    // scan goes on at 7.
    return close + 2;
}

} // namespace

QList<FieldReference> FieldReference::split(const QString& text)
{
    QList<FieldReference> pieces;
    QString literal;
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] == QLatin1Char('[')) {
            FieldReference reference;
            const qsizetype end = readReference(text, i, &reference);
            // readReference returns -1 or an index past the bracket, so only a found reference
            // takes this branch.
            if (end > 0) {
                if (!literal.isEmpty())
                    pieces.append({QString(), literal});
                literal.clear();
                pieces.append(reference);
                i = end;
                continue;
            }
        }
        // A bracket that forms no reference joins the literal like any other character.
        literal.append(text[i]);
        ++i;
    }
    if (!literal.isEmpty())
        pieces.append({QString(), literal});
    return pieces;
}

QList<FieldReference> FieldReference::references(const QString& text)
{
    QList<FieldReference> result;
    for (const FieldReference& piece : split(text)) {
        if (!piece.isLiteral())
            result.append(piece);
    }
    return result;
}

QString FieldReference::expand(const QString& text,
                               const std::function<QString(const QString&, const QString&)>& lookup)
{
    // Without '[' there can be no reference, so the text comes back as it is and lookup is never
    // called.
    if (!text.contains(QLatin1Char('[')))
        return text;
    QString result;
    for (const FieldReference& piece : split(text))
        result += piece.isLiteral() ? piece.field : lookup(piece.source, piece.field);
    return result;
}

QString FieldReference::format(const QString& source, const QString& field)
{
    return QStringLiteral("[%1.\"%2\"]").arg(source, field);
}
