/*
 * Lays out the three post forms (TFormReestr, TFormZakaz, TFormOpis) from in-memory recipient rows
 * and one sender row, then checks the draw operations on each page by element name. The helpers in
 * the anonymous namespace build the rows, run the layout, collect ops, and compare text boxes
 * against the rules and index boxes of the printed blanks. Coordinates are millimetres from the
 * paper's corner, so most expected values are a margin plus an offset. Each test builds its own
 * form. registerDateLine changes the default QLocale and restores it before it returns.
 */
#include "postforms/indexspacing.h"
#include "postforms/postformblanks.h"
#include "postforms/registertexts.h"
#include "postforms/tformopis.h"
#include "postforms/tformreestr.h"
#include "postforms/tformzakaz.h"
#include "report/textmeasure.h"
#include "tests/report/listrowsource.h"

#include <QScopeGuard>
#include <QTest>

namespace {

// Builds one row with the keys Name, Adres and IndexPost. The defaults give every row an address
// and a six-digit index, so a test passes only the fields it checks.
QVariantHash recipient(const QString& name, const QString& adres = QStringLiteral("ул. Ленина, 1"),
                       const QString& index = QStringLiteral("101000"))
{
    return {{QStringLiteral("Name"), name},
            {QStringLiteral("Adres"), adres},
            {QStringLiteral("IndexPost"), index}};
}

// The fixed sender row. Its index 190000 is what the notification tests expect to see spaced as "1
// 9   0   0   0   0" on every page.
QVariantHash sender()
{
    return {{QStringLiteral("Name"), QStringLiteral("ООО Ромашка")},
            {QStringLiteral("Adres"), QStringLiteral("Санкт-Петербург, Невский пр., 1")},
            {QStringLiteral("IndexPost"), QStringLiteral("190000")}};
}

// Rows are named "Получатель 1" to "Получатель N", counting from 1. A count of 0 gives an empty
// list.
QList<QVariantHash> recipients(int count)
{
    QList<QVariantHash> rows;
    for (int i = 1; i <= count; ++i)
        rows.append(recipient(QStringLiteral("Получатель %1").arg(i)));
    return rows;
}

// The default date of 31 May 2014 is the one registerDateLine expects to see formatted.
ReportDocument layOut(PostFormReport& form, const QList<QVariantHash>& rows,
                      const QDate& date = QDate(2014, 5, 31))
{
    ListRowSource recipientRows(rows);
    ListRowSource senders(QList<QVariantHash>{sender()});
    // Positions the sender source on its single row before the form lays out.
    senders.first();
    return form.document(recipientRows, senders, date);
}

// Returns pointers into page.ops in drawing order, so they stay valid only while the page lives
// unchanged.
QList<const DrawOp*> opsNamed(const DocumentPage& page, const QString& name)
{
    QList<const DrawOp*> found;
    for (const DrawOp& op : page.ops) {
        if (op.element == name)
            found.append(&op);
    }
    return found;
}

// Blank artwork pieces are named like "QRImage1.dateLine", so a prefix ending in a dot counts the
// pieces of one blank.
int countStartingWith(const DocumentPage& page, const QString& prefix)
{
    int count = 0;
    for (const DrawOp& op : page.ops)
        count += op.element.startsWith(prefix) ? 1 : 0;
    return count;
}

// Every line of the text box has a rule of the blank just under its baseline, starting
// no later than the text does.
void checkLinesLandOnRules(const DocumentPage& page, const QString& element,
                           const QStringList& rules)
{
    // A failed QVERIFY2 returns from this helper only, not from the calling test, so a null op
    // never reaches the dereferences below.
    const DrawOp* text = page.find(element);
    QVERIFY2(text, qPrintable(element));
    for (int line = 0; line < rules.size(); ++line) {
        const DrawOp* rule = page.find(rules[line]);
        QVERIFY2(rule, qPrintable(rules[line]));
        // Line n's baseline is the box top plus n line heights plus the ascent. For example, with
        // top 20, lineHeight 4 and ascent 3, line index 1 has its baseline at 27.
        const double baseline = text->rect.top() + line * text->lineHeight + text->ascent;
        const QString where = QStringLiteral("%1 line %2: baseline %3, rule %4")
                                  .arg(element)
                                  .arg(line + 1)
                                  .arg(baseline)
                                  .arg(rule->rect.top());
        // The rule must lie strictly below the baseline and less than 1.5 mm under it.
        QVERIFY2(rule->rect.top() > baseline && rule->rect.top() < baseline + 1.5,
                 qPrintable(where));
        // Still inside the box (the next line's text does not sit on it).
        QVERIFY2(rule->rect.top() < text->rect.top() + (line + 1) * text->lineHeight + 0.3,
                 qPrintable(where));
        // The rule must start at or left of the text (within 0.01) and reach at least 20 mm past
        // the text's left edge.
        QVERIFY2(rule->rect.left() <= text->rect.left() + 0.01 &&
                     rule->rect.right() >= text->rect.left() + 20,
                 qPrintable(where));
    }
}

// Each character of a spaced index is centred inside its box of the blank.
void checkDigitsInBoxes(const DocumentPage& page, const QString& element, const QString& boxes)
{
    // text is not null-checked, so a missing element crashes at text->lines instead of failing.
    const DrawOp* text = page.find(element);
    const QList<const DrawOp*> cells = opsNamed(page, boxes);
    // A postal index has six boxes on the blank, so six digits are expected.
    QCOMPARE(cells.size(), 6);
    QCOMPARE(text->lines.size(), 1);
    TextMeasure measure;
    const QString line = text->lines.first();
    // The box fits the text exactly, so the text starts at its left edge.
    QVERIFY(qAbs(text->rect.width() - measure.width(text->font, line)) < 0.01);
    // digit counts only non-space characters and indexes cells in the order the boxes were drawn.
    int digit = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line.at(i) == QLatin1Char(' '))
            continue;
        // A character's left edge is the box left plus the width of everything before it. For the
        // "9" at index 4 of "1   9   0 …", that is the width of "1   ".
        const double left = text->rect.left() + measure.width(text->font, line.left(i));
        const double centre = left + measure.width(text->font, line.mid(i, 1)) / 2;
        const QRectF cell = cells.at(digit)->rect;
        const QString where = QStringLiteral("%1 digit %2 at %3, box %4..%5")
                                  .arg(element)
                                  .arg(digit + 1)
                                  .arg(centre)
                                  .arg(cell.left())
                                  .arg(cell.right());
        // The glyph's centre must lie within 0.3 mm of the box's centre horizontally.
        QVERIFY2(qAbs(centre - cell.center().x()) < 0.3, qPrintable(where));
        const double baseline = text->rect.top() + text->ascent;
        // Cap height is approximated as 0.72 of the point size, converted with 25.4/72 mm per
        // point. At 11 pt that is about 2.79 mm above the baseline.
        const double capTop = baseline - 0.72 * text->font.pointSizeF() * 25.4 / 72;
        // Both the cap top and the baseline must stay at least 0.3 mm inside the box vertically.
        QVERIFY2(capTop > cell.top() + 0.3 && baseline < cell.bottom() - 0.3, qPrintable(where));
        ++digit;
    }
    QCOMPARE(digit, 6);
}

// Every piece named blank + "." must lie in frame, with 0.01 mm of slack. Requiring more than 20
// pieces makes a blank that drew nothing, or was misnamed, fail instead of passing vacuously.
void checkBlankInside(const DocumentPage& page, const QString& blank, const QRectF& frame)
{
    int count = 0;
    for (const DrawOp& op : page.ops) {
        if (!op.element.startsWith(blank + QLatin1Char('.')))
            continue;
        ++count;
        QVERIFY2(frame.adjusted(-0.01, -0.01, 0.01, 0.01).contains(op.rect),
                 qPrintable(op.element));
    }
    QVERIFY(count > 20);
}

} // namespace

// Qt Test runs the private slots in declaration order, and each _data slot supplies the rows for
// the slot of the same name.
class TestPostFormLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void registerPagination_data();
    void registerPagination();
    void registerAddressee_data();
    void registerAddressee();
    void registerLongAddresseeGrowsItsRowOnly();
    void registerDateLine_data();
    void registerDateLine();
    void registerBlanks();
    void blanksShowEveryWordOfTheirTexts();
    void indexSpacing_data();
    void indexSpacing();
    void notificationPagePerRecipient_withTheSameSender();
    void notificationTextsLandOnTheBlank();
    void notificationShortIndexIsCentredAsIs();
    void inventoryTwoIdenticalCopiesPerPage();
    void inventoryNameCutAfterFirstLine_emptyAddressLeavesLinesEmpty();
};

// summaryPage is the zero-based page index that should carry the closing part (the QRImage2
// blank).
void TestPostFormLayout::registerPagination_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QList<int>>("rowsPerPage");
    QTest::addColumn<int>("summaryPage");
    // 17 rows fit under the header, 21 on a further page; the 91.28 mm closing part
    // fits under 9 rows on the first page and under 14 rows on a further one.
    QTest::newRow("one") << 1 << QList<int>{1} << 0;
    QTest::newRow("closing part still fits") << 9 << QList<int>{9} << 0;
    // The closing part must end by 287 (297 mm A4 minus the 10 mm bottom margin). With 9 rows it
    // ends at 10+60.06+9×12.70+91.28 = 275.64, which fits. With 10 rows it would end at 288.34, so
    // it moves to page 1.
    QTest::newRow("closing part moves") << 10 << QList<int>{10} << 1;
    QTest::newRow("first page full") << 17 << QList<int>{17} << 1;
    QTest::newRow("second page") << 18 << QList<int>{17, 1} << 1;
    // On a further page, 14 rows end at 10+177.8 = 187.8, and 187.8+91.28 = 279.08 fits. 15 rows
    // would give 291.78, which does not.
    QTest::newRow("fits under 14 rows") << 31 << QList<int>{17, 14} << 1;
    QTest::newRow("moves after 15 rows") << 32 << QList<int>{17, 15} << 2;
    // Row capacity: the first page ends at 70.06+17×12.70 = 285.96, and a further page at
    // 10+21×12.70 = 276.7. One more row would pass 287 on either page.
    QTest::newRow("two full pages") << 38 << QList<int>{17, 21} << 2;
    QTest::newRow("third page") << 39 << QList<int>{17, 21, 1} << 2;
}

void TestPostFormLayout::registerPagination()
{
    QFETCH(int, rows);
    QFETCH(QList<int>, rowsPerPage);
    QFETCH(int, summaryPage);
    TFormReestr form;
    QCOMPARE(form.QRReestr().name(), QStringLiteral("QRReestr"));
    const ReportDocument document = layOut(form, recipients(rows));
    // The closing part can occupy a page with no rows (10 rows give pages 0 and 1), so the page
    // count is the larger of the two.
    QCOMPARE(document.pages.size(), std::max<qsizetype>(rowsPerPage.size(), summaryPage + 1));
    // QMarginsF takes left, top, right, bottom, so the register uses a 20 mm left margin and 10 mm
    // top and bottom margins.
    QCOMPARE(document.page.paper, QPageSize::A4);
    QCOMPARE(document.page.margins, QMarginsF(20, 10, 15, 10));

    int number = 0;
    for (int p = 0; p < document.pages.size(); ++p) {
        const DocumentPage& page = document.pages[p];
        const QList<const DrawOp*> numbers = opsNamed(page, QStringLiteral("QRSysData2"));
        const QList<const DrawOp*> cells = opsNamed(page, QStringLiteral("QRShape4"));
        // value(p) returns 0 past the end of the list, so a page that carries only the closing
        // part must have no rows.
        QCOMPARE(numbers.size(), int(rowsPerPage.value(p)));
        QCOMPARE(cells.size(), numbers.size());
        // Rows follow each other under the header (first page) or from the top margin.
        double top = p == 0 ? 10 + 60.06 : 10;
        for (int r = 0; r < cells.size(); ++r) {
            // Row numbers continue across pages, from 1 up to rows.
            QCOMPARE(numbers[r]->text(), QString::number(++number));
            // Each row rectangle starts at the running top, is 12.70 mm tall and sits 9.53 mm in
            // from the left margin.
            QVERIFY(qAbs(cells[r]->rect.top() - top) < 1e-6);
            QVERIFY(qAbs(cells[r]->rect.height() - 12.70) < 1e-6);
            QVERIFY(qAbs(cells[r]->rect.left() - (20 + 9.53)) < 1e-6);
            top += 12.70;
        }
        // The date line and the header blank appear on the first page only.
        QCOMPARE(page.find(QStringLiteral("QRSysData1")) != nullptr, p == 0);
        QCOMPARE(countStartingWith(page, QStringLiteral("QRImage1.")) > 0, p == 0);
        const bool closing = countStartingWith(page, QStringLiteral("QRImage2.")) > 0;
        QCOMPARE(closing, p == summaryPage);
        if (closing) {
            // The closing part follows the last row, or starts a page of its own.
            const double expectedTop = cells.isEmpty() ? 10 : top;
            // The closing part's top is the smallest top among its pieces. The value 1e9 is only
            // the starting point for that minimum.
            double closingTop = 1e9;
            for (const DrawOp& op : page.ops) {
                if (op.element.startsWith(QStringLiteral("QRImage2.")))
                    closingTop = std::min(closingTop, op.rect.top());
            }
            // The blank's first piece may start up to 3 mm below where the band begins.
            QVERIFY2(closingTop >= expectedTop - 1e-6 && closingTop < expectedTop + 3,
                     qPrintable(QString::number(closingTop)));
            // The closing part has to fit above 287, the bottom of the printable area.
            QVERIFY(expectedTop + 91.28 <= 287 + 1e-6);
        }
    }
    // Every row was printed exactly once across all pages.
    QCOMPARE(number, rows);
}

// The expected addressee is name, a space, address, a space, index, with no trimming or collapsing
// of spaces. Empty fields still leave both spaces, so all empty fields give "  ".
void TestPostFormLayout::registerAddressee_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("adres");
    QTest::addColumn<QString>("index");
    QTest::addColumn<QString>("expected");
    QTest::newRow("all fields") << QStringLiteral("Иванову") << QStringLiteral("Москва")
                                << QStringLiteral("101000")
                                << QStringLiteral("Иванову Москва 101000");
    QTest::newRow("empty address keeps its space")
        << QStringLiteral("Иванову") << QString() << QStringLiteral("101000")
        << QStringLiteral("Иванову  101000");
    QTest::newRow("empty index") << QStringLiteral("Иванову") << QStringLiteral("Москва")
                                 << QString() << QStringLiteral("Иванову Москва ");
    QTest::newRow("fields untrimmed")
        << QStringLiteral(" Петрову ") << QStringLiteral("Тула ") << QStringLiteral("300000")
        << QStringLiteral(" Петрову  Тула  300000");
    QTest::newRow("all empty") << QString() << QString() << QString() << QStringLiteral("  ");
}

void TestPostFormLayout::registerAddressee()
{
    QFETCH(QString, name);
    QFETCH(QString, adres);
    QFETCH(QString, index);
    QFETCH(QString, expected);
    // Checks both the pure text function and what the laid-out form actually prints.
    QCOMPARE(RegisterTexts::addressee(name, adres, index), expected);
    TFormReestr form;
    const ReportDocument document = layOut(form, {recipient(name, adres, index)});
    const DrawOp* text = document.pages[0].find(QStringLiteral("QRDBText1"));
    QCOMPARE(text->text(), expected);
    QCOMPARE(text->font.pointSizeF(), 8.0);
    QCOMPARE(text->background, QColor(Qt::white));
    // The text sits in the first row: the header's 60.06 mm below the top margin, then 10.58 mm
    // right and 0.79 mm down inside the row.
    QCOMPARE(text->rect.topLeft(), QPointF(20 + 10.58, 10 + 60.06 + 0.79));
}

void TestPostFormLayout::registerLongAddresseeGrowsItsRowOnly()
{
    const QString longAddress =
        QStringLiteral("Российская Федерация, Московская область, городской округ Балашиха, "
                       "микрорайон Железнодорожный, улица Маяковского, дом 12, корпус 3, "
                       "квартира 45, домофон 45К");
    TFormReestr form;
    const ReportDocument document =
        layOut(form, {recipient(QStringLiteral("ООО «Ромашка»"), longAddress),
                      recipient(QStringLiteral("Петрову"))});
    const DocumentPage& page = document.pages[0];
    const QList<const DrawOp*> texts = opsNamed(page, QStringLiteral("QRDBText1"));
    // The long address wraps to more than three lines, so its box grows past the single-line
    // height of 10.85.
    QVERIFY(texts[0]->lines.size() > 3);
    QVERIFY(texts[0]->rect.height() > 10.85);
    // The rectangles keep their height; the next row starts below the grown text.
    for (const char* cell :
         {"QRShape1", "QRShape2", "QRShape3", "QRShape4", "QRShape5", "QRShape6", "QRShape7"}) {
        const QList<const DrawOp*> rects = opsNamed(page, QString::fromLatin1(cell));
        // There are two rows, so there are two of each rectangle.
        QCOMPARE(rects.size(), 2);
        QVERIFY(qAbs(rects[0]->rect.height() - 12.70) < 1e-6);
        // The second row's rectangles start at the grown text's bottom, not at the first
        // rectangle's bottom 12.70 below its top.
        QVERIFY(qAbs(rects[1]->rect.top() - texts[0]->rect.bottom()) < 1e-6);
    }
    QCOMPARE(texts[1]->lines.size(), 1);
    // The short addressee keeps the standard one-line height of 10.85.
    QVERIFY(qAbs(texts[1]->rect.height() - 10.85) < 1e-6);
}

void TestPostFormLayout::registerDateLine_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<bool>("given"); // to the form; otherwise the program's locale
    QTest::addColumn<QString>("expected");
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    QTest::newRow("day.month.year") << russian << true << QStringLiteral("от 31.05.2014 г.");
    // The US short date format prints month/day/two-digit year, while the "от" and "г." around it
    // stay.
    QTest::newRow("month/day/year") << QLocale(QLocale::English, QLocale::UnitedStates) << true
                                    << QStringLiteral("от 5/31/14 г.");
    // Tests run in the C locale: the machine's locale must not show.
    QTest::newRow("the program's") << russian << false << QStringLiteral("от 31.05.2014 г.");
}

void TestPostFormLayout::registerDateLine()
{
    QFETCH(QLocale, locale);
    QFETCH(bool, given);
    QFETCH(QString, expected);
    // A default-constructed QLocale captures the current default. The scope guard puts it back
    // even when a QCOMPARE returns early, so later tests see the locale they started with.
    const QLocale before;
    const auto restore = qScopeGuard([&] { QLocale::setDefault(before); });
    TFormReestr form;
    if (given)
        form.setDateLocale(locale);
    else
        QLocale::setDefault(locale);
    const ReportDocument document = layOut(form, recipients(2), QDate(2014, 5, 31));
    const DrawOp* line = document.pages[0].find(QStringLiteral("QRSysData1"));
    QCOMPARE(line->text(), expected);
    // The date line starts 107.95 mm right of the left margin, on the top margin.
    QCOMPARE(line->rect.topLeft(), QPointF(20 + 107.95, 10));
    QCOMPARE(line->background, QColor(Qt::white));
    // Its box follows the text and covers the blank's "от" line (drawn before it).
    QVERIFY(line->rect.width() > 14.55);
    const DrawOp* blankLine = document.pages[0].find(QStringLiteral("QRImage1.dateLine"));
    QVERIFY(line->rect.contains(blankLine->rect.center()));
    // Both pointers point into the same contiguous page.ops list, so a lower address means the op
    // comes earlier in the list and is painted underneath.
    QVERIFY(blankLine < line); // drawn first, in the same list
}

void TestPostFormLayout::registerBlanks()
{
    TFormReestr form;
    const ReportDocument document = layOut(form, recipients(1));
    const DocumentPage& page = document.pages[0];
    // The header blank starts at the margin corner, and its size is the pixel constant converted
    // to millimetres.
    checkBlankInside(page, QStringLiteral("QRImage1"),
                     QRectF(QPointF(20, 10),
                            PostFormBlanks::millimetres(PostFormBlanks::kRegisterHeaderPixels)));
    // With one row, the closing blank starts right under it, at 10+60.06+12.70.
    checkBlankInside(page, QStringLiteral("QRImage2"),
                     QRectF(QPointF(20, 10 + 60.06 + 12.70),
                            PostFormBlanks::millimetres(PostFormBlanks::kRegisterClosingPixels)));
    // The row rectangles continue the seven columns of the header's table head.
    const char* cells[] = {"QRShape3", "QRShape4", "QRShape2", "QRShape1",
                           "QRShape5", "QRShape6", "QRShape7"};
    for (int column = 0; column < 7; ++column) {
        const DrawOp* cell = page.find(QString::fromLatin1(cells[column]));
        // Both the head cell ("columnN") and the number strip ("numberN") must share the row
        // cell's left edge and width.
        for (const QString& part : {QStringLiteral("column"), QStringLiteral("number")}) {
            const DrawOp* head =
                page.find(QStringLiteral("QRImage1.%1%2").arg(part).arg(column + 1));
            QVERIFY(qAbs(head->rect.left() - cell->rect.left()) < 1e-6);
            QVERIFY(qAbs(head->rect.width() - cell->rect.width()) < 1e-6);
        }
        const DrawOp* number = page.find(QStringLiteral("QRImage1.number%1").arg(column + 1));
        // The number strip's bottom meets the row's top within 0.01 mm, so the rows continue the
        // header's table.
        QVERIFY(qAbs(number->rect.bottom() - cell->rect.top()) < 0.01);
    }
}

void TestPostFormLayout::blanksShowEveryWordOfTheirTexts()
{
    // A label too small for its words would lose them at the bottom of its box.
    TextMeasure measure;
    for (const QList<BlankItem>* blank :
         {&PostFormBlanks::registerHeader(), &PostFormBlanks::registerClosing(),
          &PostFormBlanks::notification(), &PostFormBlanks::inventory()}) {
        for (const BlankItem& item : *blank) {
            // Only labels and titles carry text, and titles are measured in bold.
            if (item.kind != BlankItem::Kind::Label && item.kind != BlankItem::Kind::Title)
                continue;
            ReportFont font;
            font.points = item.points;
            font.bold = item.kind == BlankItem::Kind::Title;
            const QString text = QString::fromUtf8(item.text);
            const QStringList lines = measure.lines(font.toFont(), text, true, item.rect.width());
            // The wrapped height is the number of lines times the line height, and it must not
            // exceed the label's box.
            const double height = lines.size() * measure.lineHeight(font.toFont());
            QVERIFY2(height <= item.rect.height() + 1e-6, qPrintable(text));
            for (const QString& line : lines)
                QVERIFY2(measure.width(font.toFont(), line) <= item.rect.width() + 1e-6,
                         qPrintable(text));
        }
    }
}

// Every character is followed by three spaces except the last one. Short indexes are not padded to
// six, and an empty index stays empty.
void TestPostFormLayout::indexSpacing_data()
{
    QTest::addColumn<QString>("index");
    QTest::addColumn<QString>("expected");
    QTest::newRow("six") << QStringLiteral("123456") << QStringLiteral("1   2   3   4   5   6");
    QTest::newRow("five") << QStringLiteral("12345") << QStringLiteral("1   2   3   4   5");
    QTest::newRow("one") << QStringLiteral("7") << QStringLiteral("7");
    QTest::newRow("none") << QString() << QString();
}

void TestPostFormLayout::indexSpacing()
{
    QFETCH(QString, index);
    QFETCH(QString, expected);
    QCOMPARE(IndexSpacing::spaced(index), expected);
    // TFormZakaz's print hook must give the same result as IndexSpacing.
    QCOMPARE(TFormZakaz::QRDBText1Print(index), expected);
}

void TestPostFormLayout::notificationPagePerRecipient_withTheSameSender()
{
    TFormZakaz form;
    QCOMPARE(form.QRZakaz().name(), QStringLiteral("QRZakaz"));
    const ReportDocument document = layOut(
        form,
        {recipient(QStringLiteral("Иванову"), QStringLiteral("Москва"), QStringLiteral("101000")),
         recipient(QStringLiteral("Петрову"), QStringLiteral("Тула"), QStringLiteral("300000")),
         recipient(QStringLiteral("Сидорову"))});
    // Three recipients give one page each.
    QCOMPARE(document.pages.size(), 3);
    QCOMPARE(document.page.margins, QMarginsF(15, 15, 15, 15));
    QCOMPARE(document.page.orientation, QPageLayout::Portrait);
    const QStringList names{QStringLiteral("Иванову"), QStringLiteral("Петрову"),
                            QStringLiteral("Сидорову")};
    for (int p = 0; p < 3; ++p) {
        const DocumentPage& page = document.pages[p];
        // The sender's name and spaced index repeat unchanged on every page.
        QCOMPARE(page.find(QStringLiteral("QRDBText4"))->text(), QStringLiteral("ООО Ромашка"));
        QCOMPARE(page.find(QStringLiteral("QRDBText1"))->text(),
                 QStringLiteral("1   9   0   0   0   0"));
        QCOMPARE(page.find(QStringLiteral("QRDBText6"))->text(), names[p]);
        const DrawOp* name = page.find(QStringLiteral("QRDBText6"));
        // The recipient name box is placed relative to the 15 mm margins.
        QCOMPARE(name->rect, QRectF(15 + 40.48, 15 + 157.96, 110.07, 4.50));
        // An invalid colour means the box is not filled, unlike the register's white text
        // background.
        QVERIFY(!name->background.isValid());
        QVERIFY(name->font.bold());
        QCOMPARE(name->font.pointSizeF(), 10.0);
        QCOMPARE(page.find(QStringLiteral("QRDBText3"))->font.pointSizeF(), 11.0);
    }
    // The second page carries the second recipient's spaced index.
    QCOMPARE(document.pages[1].find(QStringLiteral("QRDBText3"))->text(),
             QStringLiteral("3   0   0   0   0   0"));
    // The blank is centred in its frame: its corner at 14.95, 12.96 from the band's.
    const QSizeF blank = PostFormBlanks::millimetres(PostFormBlanks::kNotificationPixels);
    checkBlankInside(document.pages[0], QStringLiteral("QRImage1"),
                     QRectF(QPointF(15 + 14.94, 15 + 12.96), blank));
}

void TestPostFormLayout::notificationTextsLandOnTheBlank()
{
    TFormZakaz form;
    const ReportDocument document = layOut(
        form, {recipient(QStringLiteral("Иванову Ивану Ивановичу"),
                         QStringLiteral("г. Москва, ул. Тверская, д. 7, кв. 15, "
                                        "подъезд 2, этаж 3, вход со двора, "
                                        "код подъезда 1234, домофон 15, дверь слева от лифта"),
                         QStringLiteral("987654"))});
    const DocumentPage& page = document.pages[0];
    // Both indexes here have six digits: the sender's 190000 and the recipient's 987654.
    checkDigitsInBoxes(page, QStringLiteral("QRDBText1"), QStringLiteral("QRImage1.senderIndex"));
    checkDigitsInBoxes(page, QStringLiteral("QRDBText3"),
                       QStringLiteral("QRImage1.recipientIndex"));
    checkLinesLandOnRules(
        page, QStringLiteral("QRDBText4"),
        {QStringLiteral("QRImage1.senderName1"), QStringLiteral("QRImage1.senderName2")});
    checkLinesLandOnRules(
        page, QStringLiteral("QRDBText5"),
        {QStringLiteral("QRImage1.senderAddress1"), QStringLiteral("QRImage1.senderAddress2")});
    checkLinesLandOnRules(page, QStringLiteral("QRDBText6"),
                          {QStringLiteral("QRImage1.recipientName")});
    checkLinesLandOnRules(page, QStringLiteral("QRDBText2"),
                          {QStringLiteral("QRImage1.recipientAddress1"),
                           QStringLiteral("QRImage1.recipientAddress2")});
    // The long address wraps at spaces; what does not fit into two lines is not printed.
    const DrawOp* address = page.find(QStringLiteral("QRDBText2"));
    // The address gets two lines, one for each blank rule, and the overflow is dropped rather than
    // drawn past them.
    QCOMPARE(address->lines.size(), 2);
    QVERIFY(!address->text().contains(QStringLiteral("лифта")));
}

void TestPostFormLayout::notificationShortIndexIsCentredAsIs()
{
    TFormZakaz form;
    const ReportDocument document =
        layOut(form, {recipient(QStringLiteral("А"), QStringLiteral("Б"), QStringLiteral("123"))});
    const DrawOp* index = document.pages[0].find(QStringLiteral("QRDBText3"));
    QCOMPARE(index->text(), QStringLiteral("1   2   3"));
    // The spaced text is centred on the index area, at 15+122.24+29.10/2 = 151.79, without padding
    // to six boxes.
    QVERIFY(qAbs(index->rect.center().x() - (15 + 122.24 + 29.10 / 2)) < 1e-6);
}

void TestPostFormLayout::inventoryTwoIdenticalCopiesPerPage()
{
    TFormOpis form;
    QCOMPARE(form.QROpis().name(), QStringLiteral("QROpis"));
    const ReportDocument document =
        layOut(form, {recipient(QStringLiteral("Иванову"), QStringLiteral("Москва, Тверская 7")),
                      recipient(QStringLiteral("Петрову"), QStringLiteral("Тула, Ленина 1"))});
    QCOMPARE(document.pages.size(), 2);
    // The inventory prints landscape A4, which is 297 by 210 mm.
    QCOMPARE(document.page.orientation, QPageLayout::Landscape);
    QCOMPARE(document.page.size, QSizeF(297, 210));
    QCOMPARE(document.page.margins, QMarginsF(5, 5, 5, 5));
    const QSizeF blank = PostFormBlanks::millimetres(PostFormBlanks::kInventoryPixels);
    for (const DocumentPage& page : document.pages) {
        // Each pair joins a field of the left copy with the same field of the right copy.
        const std::pair<const char*, const char*> copies[] = {{"QRDBText4", "QRDBText1"},
                                                              {"QRDBText5", "QRDBText2"}};
        for (const auto& [left, right] : copies) {
            const DrawOp* l = page.find(QString::fromLatin1(left));
            const DrawOp* r = page.find(QString::fromLatin1(right));
            QCOMPARE(l->lines, r->lines);
            // The right copy is shifted 148.70 mm, the same offset as the QRImage2 blank below.
            QVERIFY(qAbs(r->rect.left() - l->rect.left() - 148.70) < 0.02);
            QCOMPARE(r->rect.top(), l->rect.top());
        }
        checkBlankInside(page, QStringLiteral("QRImage1"), QRectF(QPointF(5, 5), blank));
        checkBlankInside(page, QStringLiteral("QRImage2"), QRectF(QPointF(5 + 148.70, 5), blank));
        checkLinesLandOnRules(page, QStringLiteral("QRDBText4"), {QStringLiteral("QRImage1.name")});
        checkLinesLandOnRules(
            page, QStringLiteral("QRDBText5"),
            {QStringLiteral("QRImage1.address1"), QStringLiteral("QRImage1.address2")});
        checkLinesLandOnRules(page, QStringLiteral("QRDBText1"), {QStringLiteral("QRImage2.name")});
        // The dashed cut line between the copies, down the whole band.
        const QList<const DrawOp*> dashes = opsNamed(page, QStringLiteral("QRShape1"));
        // More than 20 segments are required, so the cut line is dashed and not a single stroke.
        QVERIFY(dashes.size() > 20);
        for (const DrawOp* dash : dashes)
            QVERIFY(qAbs(dash->rect.left() - (5 + 143.14)) < 1e-6 && dash->rect.width() == 0.26);
        // The last dash ends within 1.6 mm of the band's bottom at 5+196.32.
        QVERIFY(qAbs(dashes.last()->rect.bottom() - (5 + 196.32)) < 1.6);
    }
    // The second page carries the second recipient in the right copy too.
    QCOMPARE(document.pages[1].find(QStringLiteral("QRDBText1"))->text(),
             QStringLiteral("Петрову"));
}

void TestPostFormLayout::inventoryNameCutAfterFirstLine_emptyAddressLeavesLinesEmpty()
{
    TFormOpis form;
    const QString longName = QStringLiteral(
        "Общество с ограниченной ответственностью «Северо-Западная торговая компания "
        "Ромашка и партнёры»");
    const ReportDocument document = layOut(form, {recipient(longName, QString())});
    const DocumentPage& page = document.pages[0];
    for (const char* name : {"QRDBText4", "QRDBText1"}) {
        const DrawOp* op = page.find(QString::fromLatin1(name));
        // The name keeps only its first wrapped line, which must be a proper prefix of the full
        // name.
        QCOMPARE(op->lines.size(), 1);
        QVERIFY(longName.startsWith(op->lines.first()));
        QVERIFY(op->lines.first().size() < longName.size());
    }
    // An empty address leaves both copies' address texts empty.
    for (const char* address : {"QRDBText5", "QRDBText2"})
        QCOMPARE(page.find(QString::fromLatin1(address))->text(), QString());
}

// QTEST_MAIN generates main(). The moc include is needed because the Q_OBJECT class is defined in
// this .cpp file.
QTEST_MAIN(TestPostFormLayout)
#include "tst_postformlayout.moc"
