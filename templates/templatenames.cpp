/*
 * Maps each template enum to the word stored in files, and back, using small tables of value and
 * name pairs that two function templates search. Writing a name never fails. Reading one succeeds
 * only on an exact, case-sensitive match. Paper names map to QPageSize ids, with Custom as the
 * fallback.
 */
#include "templates/templatenames.h"

#include <QStringList>

#include <utility>

namespace {

template <typename Enum> struct Word
{
    Enum value;
    const char* name;
};

// clang-format off
const Word<TemplateElement::Kind> kKinds[] = {
    {TemplateElement::Kind::Text, "text"}, {TemplateElement::Kind::Rectangle, "rectangle"},
    {TemplateElement::Kind::Line, "line"}, {TemplateElement::Kind::Picture, "picture"},
    {TemplateElement::Kind::Barcode, "barcode"}, {TemplateElement::Kind::Date, "date"}};
const Word<TemplateElement::Sizing> kSizings[] = {
    {TemplateElement::Sizing::Fixed, "fixed"}, {TemplateElement::Sizing::AutoWidth, "autoWidth"},
    {TemplateElement::Sizing::AutoHeight, "autoHeight"}};
const Word<TemplateElement::Symbology> kSymbologies[] = {
    {TemplateElement::Symbology::Code128, "code128"}, {TemplateElement::Symbology::Ean13, "ean13"},
    {TemplateElement::Symbology::QrCode, "qr"}};
const Word<Qt::AlignmentFlag> kAlignments[] = {
    {Qt::AlignLeft, "left"}, {Qt::AlignHCenter, "center"}, {Qt::AlignRight, "right"}};
const Word<QPageSize::PageSizeId> kPapers[] = {
    {QPageSize::A3, "A3"}, {QPageSize::A4, "A4"}, {QPageSize::A5, "A5"},
    {QPageSize::EnvelopeC4, "C4"}, {QPageSize::EnvelopeC5, "C5"}, {QPageSize::EnvelopeC6, "C6"},
    {QPageSize::EnvelopeDL, "DL"}, {QPageSize::Letter, "Letter"}};
// clang-format on

template <typename Enum, std::size_t N> QString nameOf(const Word<Enum> (&words)[N], Enum value)
{
    // A value missing from its table is written as the table's first word; for kinds that word is
    // text.
    for (const auto& word : words) {
        if (word.value == value)
            return QString::fromLatin1(word.name);
    }
    return QString::fromLatin1(words[0].name);
}

template <typename Enum, std::size_t N>
bool valueOf(const Word<Enum> (&words)[N], const QString& name, Enum* value)
{
    // The comparison is exact, so "Text" or "QR" are not recognised. On no match, *value is left
    // as it was.
    for (const auto& word : words) {
        if (name == QLatin1String(word.name)) {
            *value = word.value;
            return true;
        }
    }
    return false;
}

} // namespace

namespace TemplateNames {

QString kind(TemplateElement::Kind kind)
{
    return nameOf(kKinds, kind);
}
bool kindFromName(const QString& name, TemplateElement::Kind* kind)
{
    return valueOf(kKinds, name, kind);
}
QString sizing(TemplateElement::Sizing sizing)
{
    return nameOf(kSizings, sizing);
}
bool sizingFromName(const QString& name, TemplateElement::Sizing* sizing)
{
    return valueOf(kSizings, name, sizing);
}
QString symbology(TemplateElement::Symbology symbology)
{
    return nameOf(kSymbologies, symbology);
}
bool symbologyFromName(const QString& name, TemplateElement::Symbology* symbology)
{
    return valueOf(kSymbologies, name, symbology);
}
QString alignment(Qt::Alignment alignment)
{
    // Flags are tested bit by bit, centre before right, so a value carrying both horizontal flags
    // is written as center, and one with neither is written as left.
    if (alignment & Qt::AlignHCenter)
        return QStringLiteral("center");
    if (alignment & Qt::AlignRight)
        return QStringLiteral("right");
    return QStringLiteral("left");
}
bool alignmentFromName(const QString& name, Qt::Alignment* alignment)
{
    // The name is read through a single AlignmentFlag, because the table holds single flags, and
    // then widened to Qt::Alignment.
    Qt::AlignmentFlag flag;
    if (!valueOf(kAlignments, name, &flag))
        return false;
    *alignment = flag;
    return true;
}
QPageSize::PageSizeId paperId(const QString& paper)
{
    // Custom is set first because valueOf leaves it unchanged on a miss. That way "custom", which
    // is absent from kPapers, and any unknown name both give Custom.
    QPageSize::PageSizeId id = QPageSize::Custom;
    valueOf(kPapers, paper, &id);
    return id;
}
QStringList paperNames()
{
    QStringList names;
    for (const auto& paper : kPapers)
        names << QString::fromLatin1(paper.name);
    names << QStringLiteral("custom");
    return names;
}

} // namespace TemplateNames
