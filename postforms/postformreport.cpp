/*
 * Builds one postal-form report from page and element definitions and lays it out over two row
 * sources: the recipients, bound under "Klient", and the sender, bound under "MyData". The
 * constructor places each definition's elements into its band. It then marks the addressee, name
 * and address texts for the fit check. Every output (document, checkFit, writePdf) runs through
 * layOut, which exposes the recipient row and print date to subclasses' text hooks only while a
 * layout runs. The Cursor overloads wrap the shared cursors in row sources under a CursorWalk,
 * which silences bound controls and returns the user to their row.
 */
#include "postforms/postformreport.h"

#include "data/cursor.h"
#include "postforms/blankdrawing.h"
#include "postforms/postformblanks.h"
#include "printing/applicationprinter.h"
#include "recipients/cursorrowsource.h"
#include "report/reportpainter.h"

namespace {

// build makes this the detail source and layOut binds the recipient rows under it, so one detail
// band is produced per recipient row.
const QString kRecipients = QStringLiteral("Klient");
const QString kSender = QStringLiteral("MyData");

// A blank's drawing items with its size in pixels; items is null for Blank::None.
struct BlankDef
{
    const QList<BlankItem>* items;
    QSize pixels;
};

// Each real blank maps to its shared item list and pixel size; None and any other value give a
// null list and an empty size.
BlankDef blankOf(PostFormElementDef::Blank blank)
{
    using B = PostFormElementDef::Blank;
    switch (blank) {
    case B::RegisterHeader:
        return {&PostFormBlanks::registerHeader(), PostFormBlanks::kRegisterHeaderPixels};
    case B::RegisterClosing:
        return {&PostFormBlanks::registerClosing(), PostFormBlanks::kRegisterClosingPixels};
    case B::Notification:
        return {&PostFormBlanks::notification(), PostFormBlanks::kNotificationPixels};
    case B::Inventory:
        return {&PostFormBlanks::inventory(), PostFormBlanks::kInventoryPixels};
    case B::None:
        break;
    }
    return {nullptr, {}};
}

// With a source the element prints that source's field; without one it is system data, and only
// the DateLine and RowNumber styles give it a system field. Styles not listed keep the element's
// defaults apart from the name, rect, font size and black colour set here.
ReportElement textElement(const PostFormElementDef& def)
{
    using S = PostFormElementDef::Style;
    ReportElement element;
    element.name = QString::fromLatin1(def.name);
    element.rect = def.rect;
    element.font.points = def.points;
    element.color = Qt::black;
    if (def.source) {
        element.kind = ReportElement::Kind::DataText;
        element.source = QString::fromLatin1(def.source);
        element.field = QString::fromLatin1(def.field);
    } else {
        element.kind = ReportElement::Kind::SystemData;
    }
    switch (def.style) {
    // The date line grows sideways to fit its text and paints its own background.
    case S::DateLine:
        element.systemField = ReportElement::SystemField::Date;
        element.opaque = true;
        element.sizing = ReportElement::Sizing::AutoWidth;
        break;
    // The running number is centred in its column and paints its own background.
    case S::RowNumber:
        element.systemField = ReportElement::SystemField::RowNumber;
        element.opaque = true;
        element.alignment = Qt::AlignHCenter;
        break;
    // The addressee keeps its width and grows downward, so a long name and address wrap to more
    // lines instead of being cut.
    case S::Addressee:
        element.opaque = true;
        element.sizing = ReportElement::Sizing::AutoHeight;
        break;
    case S::FieldText:
        element.font.bold = true;
        break;
    case S::IndexText:
        // One line centred on the box: the spaced index is a hair wider than the box at
        // exact font metrics, and wrapping it would drop its last digit.
        element.font.bold = true;
        element.alignment = Qt::AlignHCenter;
        element.sizing = ReportElement::Sizing::AutoWidth;
        break;
    default:
        break;
    }
    return element;
}

// Keeps bound controls quiet while a print walks the shared recipient cursor, and puts the
// cursor back on the row the user had.
class CursorWalk
{
public:
    // The row is read before controls are disabled, so the destructor can return to it.
    explicit CursorWalk(Cursor& cursor) : m_cursor(cursor), m_position(cursor.recNo())
    {
        m_cursor.disableControls();
    }
    // The move is skipped for a negative saved row or one beyond the current count; enableControls
    // runs in every case, so bound controls never stay silenced after a print.
    ~CursorWalk()
    {
        // A destructor must not let an exception escape, which could end the program if another
        // exception is already unwinding.
        try {
            if (m_position >= 0 && m_position < m_cursor.recordCount())
                m_cursor.moveTo(m_position);
        } catch (...) {
            // The print's own outcome is what the caller reports.
        }
        m_cursor.enableControls();
    }
    CursorWalk(const CursorWalk&) = delete;
    CursorWalk& operator=(const CursorWalk&) = delete;

private:
    Cursor& m_cursor;
    int m_position;
};

// Blank styles expand to the blank's drawing items, Cell to a thin black rectangle, CutLine to
// dashes, and every other style to one text element.
void appendElement(QList<ReportElement>& elements, const PostFormElementDef& def)
{
    using S = PostFormElementDef::Style;
    const QString name = QString::fromLatin1(def.name);
    switch (def.style) {
    case S::BlankAtCorner:
    case S::BlankCentred: {
        const BlankDef blank = blankOf(def.blank);
        const QSizeF size = PostFormBlanks::millimetres(blank.pixels);
        QPointF origin = def.rect.topLeft();
        // Centring example: a 100×50 blank in a box at (10, 5) sized 120×60 gets the origin (20,
        // 15).
        if (def.style == S::BlankCentred)
            origin += QPointF((def.rect.width() - size.width()) / 2,
                              (def.rect.height() - size.height()) / 2);
        BlankDrawing::append(elements, *blank.items, origin, name);
        break;
    }
    case S::Cell: {
        ReportElement cell;
        cell.name = name;
        cell.kind = ReportElement::Kind::Rectangle;
        cell.rect = def.rect;
        cell.penWidth = BlankDrawing::kThinPen;
        cell.penColor = Qt::black;
        elements.append(cell);
        break;
    }
    case S::CutLine:
        BlankDrawing::appendDashes(elements, def.rect, name);
        break;
    default:
        elements.append(textElement(def));
        break;
    }
}

} // namespace

PostFormReport::PostFormReport(const QString& reportName, const PostFormPageDef& page,
                               const QList<PostFormElementDef>& elements, QObject* parent)
    : QObject(parent), m_report(reportName)
{
    build(page, elements);
}

// The first pass fills each band listed in page.bands with its elements in definition order; a
// definition whose band is not listed is placed nowhere. The second pass needs those elements to
// exist, because it looks them up by name.
void PostFormReport::build(const PostFormPageDef& page, const QList<PostFormElementDef>& elements)
{
    m_report.page() = page.page;
    m_report.setDetailSource(kRecipients);
    for (const auto& [type, height] : page.bands) {
        QList<ReportElement> placed;
        for (const PostFormElementDef& def : elements) {
            if (def.band == type)
                appendElement(placed, def);
        }
        m_report.addBand(type, height).elements = placed;
    }
    // The names and addresses are checked for fit; the indexes always fit.
    using S = PostFormElementDef::Style;
    for (const PostFormElementDef& def : elements) {
        const QString field = QString::fromLatin1(def.field ? def.field : "");
        // The sender flag is true only for elements that read MyData, so an overflow in them is
        // reported with the sender's name and index.
        FitTarget target{def.source && qstrcmp(def.source, "MyData") == 0, QString()};
        // Only the addressee and the Name and Adres field texts get a message; every other
        // definition is skipped and is never checked.
        if (def.style == S::Addressee)
            target.what = QStringLiteral("не помещаются имя и адрес");
        else if (def.style == S::FieldText && field == QLatin1String("Name"))
            target.what = QStringLiteral("не помещается имя");
        else if (def.style == S::FieldText && field == QLatin1String("Adres"))
            target.what = QStringLiteral("не помещается адрес");
        else
            continue;
        const QString name = QString::fromLatin1(def.name);
        // checkFit makes the layouter report this element when its text overflows; the same name
        // keys m_fitTargets so the sink can find what to say.
        m_report.element(name)->checkFit = true;
        m_fitTargets.insert(name, target);
    }
}

// Only fit-checked elements change: 0.7 lets them shrink to 70 % before cutting, and 1.0 keeps
// them at full size.
void PostFormReport::setShrinkToFit(bool on)
{
    for (auto it = m_fitTargets.cbegin(); it != m_fitTargets.cend(); ++it)
        m_report.element(it.key())->minFontScale = on ? 0.7 : 1.0;
}

ReportLayouter::OverflowSink PostFormReport::overflowSink(const ReportRowSource& recipients,
                                                          const ReportRowSource& sender,
                                                          FitProblems& problems) const
{
    // The callback keeps references to the rows and the problem list, so it is only valid during
    // the layout that gets it. Kod always comes from the recipient row, even for a sender
    // overflow, which ties each problem to the recipient being laid out.
    return [this, &recipients, &sender, &problems](const ReportElement& element) {
        const auto text = [](const ReportRowSource& row, const char* field) {
            return row.value(QString::fromLatin1(field)).toString();
        };
        const FitTarget target = m_fitTargets.value(element.name);
        const ReportRowSource& row = target.sender ? sender : recipients;
        problems.add(target.sender, recipients.value(QStringLiteral("Kod")), text(row, "Name"),
                     text(row, "IndexPost"), target.what);
    };
}

// Every page is laid out and then dropped, and only the overflows are kept, so the check sees
// exactly the layout a print would produce.
FitProblems PostFormReport::checkFit(ReportRowSource& recipients, ReportRowSource& sender)
{
    FitProblems problems;
    layOut(
        recipients, sender, QDate::currentDate(), [](DocumentPage&&) {},
        overflowSink(recipients, sender, problems));
    return problems;
}

FitProblems PostFormReport::checkFit(Cursor& klient, Cursor& myData)
{
    const CursorWalk walk(klient);
    CursorRowSource recipients(klient);
    CursorRowSource sender(myData);
    return checkFit(recipients, sender);
}

ReportDocument PostFormReport::document(ReportRowSource& recipients, ReportRowSource& sender,
                                        const QDate& date)
{
    ReportDocument result;
    result.page = m_report.page();
    layOut(recipients, sender, date,
           [&result](DocumentPage&& page) { result.pages.append(std::move(page)); }, {});
    return result;
}

void PostFormReport::layOut(ReportRowSource& recipients, ReportRowSource& sender, const QDate& date,
                            const ReportLayouter::PageSink& sink,
                            const ReportLayouter::OverflowSink& overflow)
{
    // The hooks read these through recipientRow() and printDate(). The row pointer is cleared on
    // both normal and exceptional exit, so it is null outside a layout; the date stays set.
    m_recipients = &recipients;
    m_date = date;
    try {
        ReportLayouter layouter;
        layouter.setOverflowSink(overflow);
        // Both sources are bound by name; the layouter reads the recipients as the detail rows and
        // the sender at its current row.
        layouter.layout(m_report, {{kRecipients, &recipients}, {kSender, &sender}}, sink, date);
    } catch (...) {
        m_recipients = nullptr;
        throw;
    }
    m_recipients = nullptr;
}

bool PostFormReport::writePdf(Cursor& klient, Cursor& myData, const QString& fileName,
                              QString* error, std::optional<FitProblems>* problems)
{
    const CursorWalk walk(klient);
    CursorRowSource recipients(klient);
    CursorRowSource sender(myData);
    return writePdf(recipients, sender, fileName, error, problems);
}

bool PostFormReport::writePdf(ReportRowSource& recipients, ReportRowSource& sender,
                              const QString& fileName, QString* error,
                              std::optional<FitProblems>* problems)
{
    // The date is taken once, so every page of the file carries the same print date.
    const QDate date = QDate::currentDate();
    // ReportPainter::writePdf calls the lambda with its page sink, so pages go to the file as they
    // are laid out.
    return ReportPainter::writePdf(
        m_report.page(),
        [&](const ReportPainter::PageSink& sink) {
            if (!problems) {
                layOut(recipients, sender, date, sink, {});
                return;
            }
            FitProblems found;
            // *problems is assigned only after layOut returns. An exception during layout, or a
            // file that never starts, leaves it unset.
            layOut(recipients, sender, date, sink, overflowSink(recipients, sender, found));
            *problems = std::move(found);
        },
        fileName, error);
}

// The CursorWalk ends before the document is returned, so the recipient cursor is already back on
// its row.
ReportDocument PostFormReport::document(Cursor& klient, Cursor& myData)
{
    const CursorWalk walk(klient);
    CursorRowSource recipients(klient);
    CursorRowSource sender(myData);
    return document(recipients, sender);
}

// The whole document is built first, and the cursor restored, before the printer sees it. Its
// cancel and error rules are those of ApplicationPrinter::print.
bool PostFormReport::print(Cursor& klient, Cursor& myData, ApplicationPrinter& printer,
                           QWidget* parent, QString* error)
{
    return printer.print(document(klient, myData), parent, error);
}
