/*
 * Lays out envelopes of one type. The constructor builds a report from the shared element table;
 * prepare then sets text colours, fit checks and the logo for a choice. document, checkFit,
 * writePdf, print and preview all run layOut, a ReportLayouter pass over the recipient and sender
 * row sources. The Cursor overloads wrap the cursors in CursorRowSource while ControlsSuspension
 * keeps bound controls quiet. m_recipients points at the recipients only during layOut, so the
 * category hook can read the current row's other marks.
 */
#include "envelopes/envelopelayout.h"

#include "recipients/controlssuspension.h"

#include "data/cursor.h"
#include "envelopes/categoryline.h"
#include "envelopes/envelopegeometry.h"
#include "printing/applicationprinter.h"
#include "printing/reportpreviewdialog.h"
#include "recipients/cursorrowsource.h"
#include "report/reportlayouter.h"
#include "report/reportpainter.h"

#include <QDir>

namespace {

// Source names; they key both the row sources given to the layouter and the elements' data
// sources.
const QString kRecipients = QStringLiteral("Klient");
const QString kSender = QStringLiteral("MyData");
// Page margins in mm; element rectangles are shifted by the same amount.
constexpr double kMargin = 5;
// Printed text is black whatever the desktop theme; white hides it on the white envelope.
const QColor kWindowText = Qt::black;
// Pen widths in mm; the double pen is twice the single one.
constexpr double kSinglePen = 0.265; // one pixel of the screen the layouts were drawn on
constexpr double kDoublePen = 0.53;

// Page size in mm, the paper id and the height of the detail band.
struct EnvelopePage
{
    QSizeF size;
    QPageSize::PageSizeId paper;
    double detailHeight;
};

EnvelopePage envelopePage(EnvelopeType type)
{
    switch (type) {
    case EnvelopeType::C6:
        // For C6 the band fills the height inside the margins: 114 − 2 × 5 = 104. DL works the
        // same way: 110 − 10 = 100.
        return {{162, 114}, QPageSize::Custom, 104.0};
    case EnvelopeType::DL:
        // DL is the only type with a named paper size; the others are Custom with the size above.
        return {{220, 110}, QPageSize::EnvelopeDL, 100.0};
    case EnvelopeType::C5:
        return {{229, 162}, QPageSize::Custom, 151.9};
    case EnvelopeType::C4:
        return {{324, 229}, QPageSize::Custom, 199.8};
    }
    // Reached only for a value outside the enum; the page is then empty.
    return {};
}

ReportElement makeElement(const EnvelopeElementDef& def, EnvelopeType type)
{
    using S = EnvelopeElementDef::Style;
    ReportElement element;
    element.name = QString::fromLatin1(def.name);
    // The table measures from the envelope's edges; the band starts at the margins.
    element.rect = def.rect[int(type)].translated(-kMargin, -kMargin);
    element.font.family = QStringLiteral("Arial");
    element.font.points = def.points;
    element.color = kWindowText;
    // Opaque white backgrounds let a later element cover an earlier one in drawing order.
    element.opaque = true;
    element.background = Qt::white;
    // With a source the field is a column name; without one it is static text. Elements with
    // neither keep the default kind until the style sets Rectangle or Picture.
    if (def.source) {
        element.kind = ReportElement::Kind::DataText;
        element.source = QString::fromLatin1(def.source);
        element.field = QString::fromLatin1(def.field);
    } else if (def.field) {
        element.kind = ReportElement::Kind::StaticText;
        element.text = QString::fromUtf8(def.field);
    }
    switch (def.style) {
    case S::Label:
    case S::Caption:
        element.font.bold = true;
        element.font.italic = true;
        element.sizing = ReportElement::Sizing::AutoWidth;
        break;
    case S::OneLineData:
        element.font.bold = true;
        element.sizing = ReportElement::Sizing::AutoWidth;
        break;
    case S::BoxData:
        element.font.bold = true;
        break;
    case S::CentredData:
        element.font.bold = true;
        element.alignment = Qt::AlignHCenter;
        break;
    case S::Category:
        element.font.underline = true;
        element.sizing = ReportElement::Sizing::AutoHeight;
        break;
    case S::Stencil:
        // Only the family changes; the size comes from the table's points.
        element.font.family = QStringLiteral("ZIPcode");
        break;
    case S::Bar:
        element.kind = ReportElement::Kind::Rectangle;
        element.fill = Qt::black;
        break;
    case S::FramedBar:
    case S::StampEdge:
        element.kind = ReportElement::Kind::Rectangle;
        element.fill = Qt::white;
        element.penWidth = def.style == S::FramedBar ? kDoublePen : kSinglePen;
        element.penColor = Qt::black;
        break;
    case S::Logo:
        element.kind = ReportElement::Kind::Picture;
        break;
    }
    return element;
}

// An empty base folder means the current folder. cleanPath collapses "." and ".." in the result.
QString inFolder(const QString& baseFolder, const QString& fileName)
{
    const QDir base(baseFolder.isEmpty() ? QDir::currentPath() : baseFolder);
    return QDir::cleanPath(base.absoluteFilePath(fileName));
}

} // namespace

// The report's name is "QR" followed by the type's name.
EnvelopeLayout::EnvelopeLayout(EnvelopeType type, QObject* parent)
    : QObject(parent), m_type(type), m_report(QStringLiteral("QR") + envelopeTypeName(type))
{
    build();
}

void EnvelopeLayout::build()
{
    const EnvelopePage sheet = envelopePage(m_type);
    ReportPageSetup& page = m_report.page();
    page.size = sheet.size;
    page.paper = sheet.paper;
    page.orientation = QPageLayout::Landscape;
    page.margins = QMarginsF(kMargin, kMargin, kMargin, kMargin);
    page.copies = 1;
    page.duplex = false;
    m_report.setDetailSource(kRecipients);

    ReportBand& detail = m_report.addBand(ReportBand::Type::Detail, sheet.detailHeight);
    for (const EnvelopeElementDef& element : envelopeElements())
        detail.elements.append(makeElement(element, m_type));
    // The hook receives only MetZakaz for K1. categoryText reads the other marks through
    // m_recipients.
    m_report.setTextHook(QStringLiteral("K1"),
                         [this](const QString& metZakaz) { return categoryText(metZakaz); });
}

QString EnvelopeLayout::categoryText(const QString& metZakaz) const
{
    // Outside layOut there is no current row, so only the registered mark is used.
    if (!m_recipients)
        return CategoryLine::text(metZakaz, QString(), QString());
    return CategoryLine::text(metZakaz, m_recipients->value(QStringLiteral("MetOpis")).toString(),
                              m_recipients->value(QStringLiteral("MetUvedomlenie")).toString());
}

bool EnvelopeLayout::prepare(const EnvelopeChoice& choice, const QString& baseFolder,
                             const QString& senderLogoFile, QString* error)
{
    // Hidden data is drawn white on white, so it keeps its place on the envelope.
    const QColor recipientColor = choice.komu ? QColor(Qt::white) : kWindowText;
    for (const char* name : {"R2", "R6", "R13", "Z3"})
        m_report.setTextColor(QString::fromLatin1(name), recipientColor);
    const QColor senderColor = choice.otkogo ? QColor(Qt::white) : kWindowText;
    for (const char* name : {"S2", "S5", "S13"})
        m_report.setTextColor(QString::fromLatin1(name), senderColor);

    // Hidden texts take their place white on white: whether they fit does not matter.
    const double minScale = choice.shrinkToFit ? kMinFontScale : 1.0;
    for (const char* name : {"R2", "R6", "S2", "S5"}) {
        ReportElement* element = m_report.element(QString::fromLatin1(name));
        // The first letter selects the matching flag: R for the recipient, S for the sender.
        // Hidden texts are not fit-checked.
        element->checkFit = name[0] == 'R' ? !choice.komu : !choice.otkogo;
        element->minFontScale = minScale;
    }
    // The sender's name runs on to the right over the category line, which it must not hide.
    m_report.element(QStringLiteral("S2"))->keepClearOf = QStringLiteral("K1");

    // logoHidden loads zero.bmp. Otherwise the trimmed sender file is used; a blank name returns
    // early.
    QString logo;
    if (choice.logoHidden)
        logo = QStringLiteral("zero.bmp");
    else if (!senderLogoFile.trimmed().isEmpty())
        logo = senderLogoFile.trimmed();
    // With no logo to load the layout keeps the picture it last showed.
    if (logo.isEmpty())
        return true;
    // Relative names resolve against the base folder; a failed load reports through error.
    return m_report.loadPicture(QStringLiteral("G1"), inFolder(baseFolder, logo), error);
}

// Collects every laid-out page in memory, together with the page setup.
ReportDocument EnvelopeLayout::document(ReportRowSource& recipients, ReportRowSource& sender)
{
    ReportDocument result;
    result.page = m_report.page();
    layOut(recipients, sender,
           [&result](DocumentPage&& page) { result.pages.append(std::move(page)); });
    return result;
}

// Turns each overflowing element into a FitProblem. S5 is recorded as a sender problem with no
// Kod; R2 and R6 are recipient name and address problems.
ReportLayouter::OverflowSink EnvelopeLayout::overflowSink(ReportRowSource& recipients,
                                                          ReportRowSource& sender,
                                                          FitProblems& problems) const
{
    // Captures by reference, so the sink must not outlive the row sources or problems.
    return [this, &recipients, &sender, &problems](const ReportElement& element) {
        const auto text = [](const ReportRowSource& row, const char* field) {
            return row.value(QString::fromLatin1(field)).toString();
        };
        if (element.name == QLatin1String("S5")) {
            problems.add(true, QVariant(), text(sender, "Name"), text(sender, "IndexPost"),
                         QStringLiteral("не помещается адрес"));
            return;
        }
        QString what;
        if (element.name == QLatin1String("R2")) {
            what = QStringLiteral("не помещается имя");
        } else if (element.name == QLatin1String("R6")) {
            what = QStringLiteral("не помещается адрес");
        } else {
            // Anything else is S2 covering K1, and the message quotes the category line's first
            // line. " С объявленной ценностью\r ____ …" gives "С объявленной ценностью".
            const QString category = categoryText(text(recipients, "MetZakaz"));
            what = QStringLiteral("имя отправителя закрывает «%1»")
                       .arg(category.section(QLatin1Char('\r'), 0, 0).trimmed());
        }
        problems.add(false, recipients.value(QStringLiteral("Kod")), text(recipients, "Name"),
                     text(recipients, "IndexPost"), what);
    };
}

// Lays out every page only to collect overflows; the pages themselves are discarded.
FitProblems EnvelopeLayout::checkFit(ReportRowSource& recipients, ReportRowSource& sender)
{
    FitProblems problems;
    layOut(
        recipients, sender, [](DocumentPage&&) {}, overflowSink(recipients, sender, problems));
    return problems;
}

FitProblems EnvelopeLayout::checkFit(Cursor& klient, Cursor& myData)
{
    const ControlsSuspension quiet(klient, ControlsSuspension::AtEnd::KeepCursor);
    CursorRowSource recipients(klient);
    CursorRowSource sender(myData);
    return checkFit(recipients, sender);
}

// m_recipients is cleared on both normal return and exception, so categoryText never keeps a
// dangling pointer.
void EnvelopeLayout::layOut(ReportRowSource& recipients, ReportRowSource& sender,
                            const ReportLayouter::PageSink& sink,
                            const ReportLayouter::OverflowSink& overflow)
{
    m_recipients = &recipients;
    try {
        ReportLayouter layouter;
        layouter.setOverflowSink(overflow);
        layouter.layout(m_report, {{kRecipients, &recipients}, {kSender, &sender}}, sink);
    } catch (...) {
        m_recipients = nullptr;
        throw;
    }
    m_recipients = nullptr;
}

ReportDocument EnvelopeLayout::document(Cursor& klient, Cursor& myData)
{
    // Bound controls stay quiet while the print walks the shared recipient cursor.
    const ControlsSuspension quiet(klient, ControlsSuspension::AtEnd::KeepCursor);
    CursorRowSource recipients(klient);
    CursorRowSource sender(myData);
    return document(recipients, sender);
}

bool EnvelopeLayout::writePdf(Cursor& klient, Cursor& myData, const QString& fileName,
                              QString* error, std::optional<FitProblems>* problems)
{
    const ControlsSuspension quiet(klient, ControlsSuspension::AtEnd::KeepCursor);
    CursorRowSource recipients(klient);
    CursorRowSource sender(myData);
    return writePdf(recipients, sender, fileName, error, problems);
}

// Without a problems target no overflow sink is set and no fit check runs. With one, the problems
// are assigned only after layOut completes.
bool EnvelopeLayout::writePdf(ReportRowSource& recipients, ReportRowSource& sender,
                              const QString& fileName, QString* error,
                              std::optional<FitProblems>* problems)
{
    return ReportPainter::writePdf(
        m_report.page(),
        [&](const ReportPainter::PageSink& sink) {
            if (!problems) {
                layOut(recipients, sender, sink);
                return;
            }
            FitProblems found;
            layOut(recipients, sender, sink, overflowSink(recipients, sender, found));
            *problems = std::move(found);
        },
        fileName, error);
}

// Builds the whole document first, then hands it to the printer.
bool EnvelopeLayout::print(Cursor& klient, Cursor& myData, ApplicationPrinter& printer,
                           QWidget* parent, QString* error)
{
    return printer.print(document(klient, myData), parent, error);
}

void EnvelopeLayout::preview(Cursor& klient, Cursor& myData, ApplicationPrinter& printer,
                             QWidget* parent)
{
    ReportPreviewDialog::preview(printer, document(klient, myData), parent);
}
