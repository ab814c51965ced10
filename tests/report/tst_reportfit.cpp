/*
 * Exercises the layouter's fit checks through a report with a single detail band fed from a list
 * row source. The band is 190 high on a 200 by 200 page without margins, so each row lands on a
 * page of its own, and tests reach row n's operations as pages[n]. An overflow sink records
 * "id:element" for every checked element that does not fit. Cases compare the operations laid out
 * with checking on and off, how the font shrinks down to its minimum scale before cutting, and
 * keeping clear of an earlier text. Others cover very large inputs, grouping of problems by
 * FitProblems, and rows that repeat texts.
 */
#include "listrowsource.h"
#include "report/fitproblems.h"
#include "report/report.h"
#include "report/reportlayouter.h"
#include "report/textmeasure.h"

#include <QTest>

namespace {

// The single name under which the row source is handed to the layouter and to which every
// element's source refers.
const QString kRows = QStringLiteral("rows");

// A data text bound to the field of the same name, at 14 pt and with fitting checked. Tests switch
// checkFit off per element where needed.
ReportElement checkedText(const QString& name, const QRectF& rect, ReportElement::Sizing sizing)
{
    ReportElement element;
    element.name = name;
    element.kind = ReportElement::Kind::DataText;
    element.source = kRows;
    element.field = name;
    element.rect = rect;
    element.sizing = sizing;
    element.font.family = QStringLiteral("Liberation Sans");
    element.font.points = 14;
    element.checkFit = true;
    return element;
}

// One detail band per row holding the given elements.
Report bandReport(const QList<ReportElement>& elements)
{
    // Two bands would need 380 of the 200 available, so no page holds a second row.
    Report report(QStringLiteral("fit"));
    report.page().size = QSizeF(200, 200);
    report.page().margins = QMarginsF(0, 0, 0, 0);
    report.setDetailSource(kRows);
    report.addBand(ReportBand::Type::Detail, 190).elements = elements;
    return report;
}

struct Laid
{
    ReportDocument document;
    // The order is that in which the sink was called.
    QStringList overflows; // "row:element"
};

Laid layOut(const Report& report, const QList<QVariantHash>& rows)
{
    // The source must outlive the layout call, because the sink below reads it by reference.
    ListRowSource source(rows);
    Laid laid;
    ReportLayouter layouter;
    // The id is read from the source's current row when the layouter reports, so a report is only
    // tagged correctly if it is made while that row is current.
    layouter.setOverflowSink([&](const ReportElement& element) {
        laid.overflows << source.value(QStringLiteral("id")).toString() + QLatin1Char(':') +
                              element.name;
    });
    // The map key must equal kRows, the source named by the band and its elements.
    laid.document = layouter.layout(report, {{kRows, &source}});
    return laid;
}

} // namespace

// Texts that must fit their boxes: what the layouter reports, how it shrinks them, and that
// nothing changes for texts that fit or are not checked.
class TestReportFit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void overflowIsReported_data();
    void overflowIsReported();
    void shrinkStepsDownUntilItFits();
    void shrinkStopsAtTheSmallestSize_thenCutsAsBefore();
    void coveringAnEarlierText_dependsOnItsText();
    void hugeText_wrapsWhole_orIsCutAtItsBox();
    void problemsAreGatheredPerRecipientAndOnceForTheSender();
    void aTextSeenOnAnEarlierRow_isLaidOutForItsOwnRow();
};

void TestReportFit::overflowIsReported_data()
{
    // Sizing travels as an int through the data table and is cast back to the enum in the test.
    QTest::addColumn<int>("sizing");
    QTest::addColumn<QRectF>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("overflows");

    const auto fixed = int(ReportElement::Sizing::Fixed);
    const auto grows = int(ReportElement::Sizing::AutoHeight);
    const auto oneLine = int(ReportElement::Sizing::AutoWidth);
    const QString two = QStringLiteral("Иванову Ивану Ивановичу, Москва");
    const QString many = QStringLiteral("Иванову Ивану Ивановичу, Москва, улица Тверская, дом 1, "
                                        "квартира 2, подъезд 3");
    // A box of two lines of 14 pt is 12 mm high.
    QTest::newRow("fixed: fits in two lines") << fixed << QRectF(0, 0, 60, 12) << two << false;
    QTest::newRow("fixed: lines cut at the bottom")
        << fixed << QRectF(0, 0, 60, 12) << many << true;
    QTest::newRow("fixed: one word wider than the box")
        << fixed << QRectF(0, 0, 20, 12) << QStringLiteral("Переподготовка") << true;
    QTest::newRow("growing: within its height") << grows << QRectF(0, 0, 60, 12) << two << false;
    QTest::newRow("growing: past its height") << grows << QRectF(0, 0, 60, 12) << many << true;
    // An auto-width box widens to its text, so even the long text in a 10-wide box never
    // overflows.
    QTest::newRow("one line: the box follows") << oneLine << QRectF(0, 0, 10, 6) << many << false;
    // An empty text produces no report.
    QTest::newRow("empty") << fixed << QRectF(0, 0, 20, 6) << QString() << false;
}

void TestReportFit::overflowIsReported()
{
    QFETCH(int, sizing);
    QFETCH(QRectF, box);
    QFETCH(QString, text);
    QFETCH(bool, overflows);

    ReportElement element = checkedText(QStringLiteral("name"), box, ReportElement::Sizing(sizing));
    // Row 1 always fits and row 2 carries the case. A report must name only row 2, which shows the
    // sink sees the current row's id.
    const QList<QVariantHash> rows{{{"id", 1}, {"name", QStringLiteral("Петрову")}},
                                   {{"id", 2}, {"name", text}}};
    const Laid checked = layOut(bandReport({element}), rows);
    QCOMPARE(checked.overflows, overflows ? QStringList{"2:name"} : QStringList());

    // Checking changes nothing on the page.
    element.checkFit = false;
    const Laid plain = layOut(bandReport({element}), rows);
    for (int page = 0; page < 2; ++page) {
        const DrawOp* a = checked.document.pages[page].find(QStringLiteral("name"));
        const DrawOp* b = plain.document.pages[page].find(QStringLiteral("name"));
        QCOMPARE(a->lines, b->lines);
        QCOMPARE(a->rect, b->rect);
        QCOMPARE(a->font, b->font);
    }
}

void TestReportFit::shrinkStepsDownUntilItFits()
{
    TextMeasure measure;
    ReportElement element =
        checkedText(QStringLiteral("name"), QRectF(0, 0, 50, 6), ReportElement::Sizing::Fixed);
    // Allows shrinking down to 9.8 pt, 0.7 times 14.
    element.minFontScale = 0.7;
    // A one-line box and a text about 12 % wider than it.
    QFont font = element.font.toFont();
    QString text = QStringLiteral("Ивановой");
    // Grows the text until it is at least 56 wide at 14 pt, 12 % over the box. Fitting needs about
    // 1 / 1.12 of the size, near 12.5 pt, well above the 9.8 minimum.
    while (measure.width(font, text) < 50 * 1.12)
        text += QStringLiteral("о");
    const Laid laid = layOut(bandReport({element}), {{{"id", 1}, {"name", text}}});
    QVERIFY(laid.overflows.isEmpty());
    const DrawOp* op = laid.document.pages[0].find(QStringLiteral("name"));
    QCOMPARE(op->lines, QStringList{text});
    // Strictly smaller than 14 and not below the minimum, with 1e-9 for floating-point error.
    QVERIFY2(op->font.pointSizeF() < 14 && op->font.pointSizeF() >= 14 * 0.7 - 1e-9,
             qPrintable(QString::number(op->font.pointSizeF())));
    QVERIFY(measure.width(op->font, text) <= 50.05);
    // Larger steps did not fit.
    font.setPointSizeF(op->font.pointSizeF() + 14 * 0.05);
    QVERIFY(measure.width(font, text) > 50.05);
}

void TestReportFit::shrinkStopsAtTheSmallestSize_thenCutsAsBefore()
{
    ReportElement element =
        checkedText(QStringLiteral("name"), QRectF(0, 0, 50, 12), ReportElement::Sizing::Fixed);
    element.minFontScale = 0.7;
    // Forty words, 240 characters, cannot fit two lines of a 50-wide box even at 9.8 pt.
    const QString text = QString(QStringLiteral("слово ")).repeated(40);
    const Laid laid = layOut(bandReport({element}), {{{"id", 7}, {"name", text}}});
    QCOMPARE(laid.overflows, QStringList{"7:name"});
    const DrawOp* op = laid.document.pages[0].find(QStringLiteral("name"));
    // Shrinking ends exactly at 14 * 0.7 before the lines are cut.
    QVERIFY(qFuzzyCompare(op->font.pointSizeF(), 14 * 0.7));
    // Cut at the bottom: only whole lines that fit the box.
    QVERIFY(op->lines.size() * op->lineHeight <= 12 + 1e-6);
    // The cut keeps at least two whole lines rather than dropping the text.
    QVERIFY(op->lines.size() >= 2);
}

void TestReportFit::coveringAnEarlierText_dependsOnItsText()
{
    // "category" is drawn first, left aligned from x = 60; "sender" is an opaque one-line
    // text from x = 10 that grows to the right over it.
    ReportElement category = checkedText(QStringLiteral("category"), QRectF(60, 0, 80, 20),
                                         ReportElement::Sizing::AutoHeight);
    // Category is only drawn, never reported, so every report below comes from sender.
    category.checkFit = false;
    ReportElement sender = checkedText(QStringLiteral("sender"), QRectF(10, 2, 10, 6),
                                       ReportElement::Sizing::AutoWidth);
    sender.opaque = true;
    sender.keepClearOf = QStringLiteral("category");
    sender.minFontScale = 0.7;
    // About 15 % wider than the 50 mm between the sender and the category's letters.
    TextMeasure measure;
    // Grows the name to at least 57.5 at 14 pt. At 9.8 pt that is at least 40.25, so it can shrink
    // into the 50 available. Twice as long, at least 115 and then 80.5 at 9.8 pt, it never fits.
    QString longName = QStringLiteral("ООО «Запад");
    while (measure.width(sender.font.toFont(), longName) < 50 * 1.15)
        longName += QStringLiteral("а");
    const QString veryLong = longName + longName;
    // Row 2 has an empty category, so sender keeps its full size and may run past x = 60.
    const QList<QVariantHash> rows{
        {{"id", 1}, {"category", QStringLiteral(" заказное")}, {"sender", QStringLiteral("ООО")}},
        {{"id", 2}, {"category", QString()}, {"sender", longName}},
        {{"id", 3}, {"category", QStringLiteral(" заказное")}, {"sender", longName}},
        {{"id", 4}, {"category", QStringLiteral(" заказное")}, {"sender", veryLong}},
    };
    const Laid laid = layOut(bandReport({category, sender}), rows);
    // Row 2 has no category text to hide; row 3 fits at a smaller size; row 4 never does.
    QCOMPARE(laid.overflows, QStringList{"4:sender"});
    // pages[1] is row 2 and pages[2] is row 3, one page per row.
    const DrawOp* plain = laid.document.pages[1].find(QStringLiteral("sender"));
    QCOMPARE(plain->font.pointSizeF(), 14.0);
    QVERIFY(plain->rect.right() > 60);
    const DrawOp* smaller = laid.document.pages[2].find(QStringLiteral("sender"));
    QVERIFY(smaller->font.pointSizeF() < 14);
    QVERIFY(smaller->font.pointSizeF() >= 14 * 0.7 - 1e-9);
    // Clear of the letters: up to the category's leading space.
    QVERIFY(smaller->rect.right() <=
            60 +
                measure.width(laid.document.pages[2].find(QStringLiteral("category"))->font,
                              QStringLiteral(" ")) +
                0.05);
}

void TestReportFit::hugeText_wrapsWhole_orIsCutAtItsBox()
{
    // One paragraph of about 300 000 characters: wrapping that measured the rest of the
    // text for every line took hours on it.
    const QStringList words = QStringLiteral("Иванову Ивану Ивановичу, Москва, ул. Тверская, д. 1, "
                                             "кв. 2; Петрову Петру Петровичу, Санкт-Петербург,")
                                  .split(QLatin1Char(' '));
    QStringList parts;
    // Cycles through the words until there are 30 000 of them.
    for (int i = 0; parts.size() < 30000; ++i)
        parts << words[i % words.size()];
    const QString text = parts.join(QLatin1Char(' '));

    // The growing box is unchecked, so it is absent from the overflow list even though it grows.
    ReportElement grows = checkedText(QStringLiteral("grows"), QRectF(0, 0, 60, 12),
                                      ReportElement::Sizing::AutoHeight);
    grows.checkFit = false;
    ReportElement fixed =
        checkedText(QStringLiteral("fixed"), QRectF(0, 0, 60, 30), ReportElement::Sizing::Fixed);
    fixed.minFontScale = 0.7;
    // One word wider than a kilometre at every size tried: its width must not wrap around.
    ReportElement word =
        checkedText(QStringLiteral("word"), QRectF(0, 40, 60, 30), ReportElement::Sizing::Fixed);
    word.font.points = 40;
    word.minFontScale = 0.7;
    // At 40 pt and even at 28 pt this single word is far wider than 60, so it overflows.
    const QString oneWord = QString(QStringLiteral("а")).repeated(250000);
    const Laid laid = layOut(bandReport({grows, fixed, word}),
                             {{{"id", 1}, {"grows", text}, {"fixed", text}, {"word", oneWord}}});
    // Reports come in the elements' order within the row, fixed before word.
    QCOMPARE(laid.overflows, (QStringList{"1:fixed", "1:word"}));
    // The word is kept whole on one line, never split into pieces.
    QCOMPARE(laid.document.pages[0].find(QStringLiteral("word"))->lines, QStringList{oneWord});

    // The growing box holds all of it, each line as full as the next word allows.
    TextMeasure measure;
    const DrawOp* all = laid.document.pages[0].find(QStringLiteral("grows"));
    // Joining the lines with single spaces gives back the text, so wrapping drops only the spaces
    // it breaks at and loses no word.
    QCOMPARE(all->lines.join(QLatin1Char(' ')), text);
    // An exact compare: the grown height is the line count times the line height, with nothing
    // added.
    QCOMPARE(all->rect.height(), all->lines.size() * all->lineHeight);
    for (qsizetype i = 0; i < all->lines.size(); ++i) {
        const QString& line = all->lines[i];
        QVERIFY2(measure.width(all->font, line) <= 60 + 0.05, qPrintable(line));
        if (i + 1 < all->lines.size()) {
            // A greedy check: each line, with the next line's first word appended, would exceed
            // 60, so no line could have taken another word.
            const QString longer = line + QLatin1Char(' ') + all->lines[i + 1].section(' ', 0, 0);
            QVERIFY2(measure.width(all->font, longer) > 60, qPrintable(longer));
        }
    }

    // The fixed box is cut at its smallest size after the lines it holds whole: the same lines
    // as the start of the text gives.
    const DrawOp* cut = laid.document.pages[0].find(QStringLiteral("fixed"));
    QVERIFY(qFuzzyCompare(cut->font.pointSizeF(), 14 * 0.7));
    // The cast truncates, so the count is the number of whole lines that fit in 30.
    QCOMPARE(cut->lines.size(), qsizetype(30 / cut->lineHeight));
    // Wrapping only the first 2000 characters must already give more lines than the box holds, so
    // this prefix is enough to compare the kept lines against.
    const QStringList start = measure.lines(cut->font, text.left(2000), true, 60);
    QVERIFY(start.size() > cut->lines.size());
    QCOMPARE(cut->lines, start.mid(0, cut->lines.size()));
}

void TestReportFit::problemsAreGatheredPerRecipientAndOnceForTheSender()
{
    // The first argument chooses recipient (false) or sender (true), as the describe texts show.
    FitProblems problems;
    problems.add(false, 5, QStringLiteral("Иванову"), QStringLiteral("101000"),
                 QStringLiteral("не помещается имя"));
    problems.add(true, 5, QStringLiteral("Ромашка"), QStringLiteral("190000"),
                 QStringLiteral("не помещается адрес"));
    problems.add(false, 6, QStringLiteral("Петрову"), QString(),
                 QStringLiteral("не помещается адрес"));
    problems.add(false, 5, QStringLiteral("Иванову"), QStringLiteral("101000"),
                 QStringLiteral("не помещается адрес"));
    problems.add(true, 6, QStringLiteral("Ромашка"), QStringLiteral("190000"),
                 QStringLiteral("не помещается адрес"));
    problems.add(false, 5, QStringLiteral("Иванову"), QStringLiteral("101000"),
                 QStringLiteral("не помещается имя"));
    // Six additions give three entries. The recipient's three entries merge, and their repeated
    // message appears once. The sender added under 5 and 6 collapses into one.
    QCOMPARE(problems.size(), 3);
    // Entries keep the order of their first addition, and messages are joined with "; " in the
    // order they were added.
    QCOMPARE(
        FitProblems::describe(problems.list()[0]),
        QStringLiteral("Получатель «Иванову» (101000): не помещается имя; не помещается адрес"));
    QCOMPARE(FitProblems::describe(problems.list()[1]),
             QStringLiteral("Отправитель «Ромашка» (190000): не помещается адрес"));
    // With an empty postcode, the parentheses are left out.
    QCOMPARE(FitProblems::describe(problems.list()[2]),
             QStringLiteral("Получатель «Петрову»: не помещается адрес"));
}

QTEST_MAIN(TestReportFit)
void TestReportFit::aTextSeenOnAnEarlierRow_isLaidOutForItsOwnRow()
{
    // Rows repeat texts, as the sender's lines do on every envelope: a row with a new text
    // must not get the last row's layout, and a text met again is reported again.
    ReportElement name =
        checkedText(QStringLiteral("name"), QRectF(0, 0, 50, 12), ReportElement::Sizing::Fixed);
    // Lets the too-long name shrink before it is cut, so its font size differs from the shorter
    // name's.
    name.minFontScale = 0.7;
    ReportElement label = checkedText(QStringLiteral("label"), QRectF(0, 20, 10, 6),
                                      ReportElement::Sizing::AutoWidth);
    // The label only varies the auto-width box per row and is never reported.
    label.checkFit = false;
    const QString tooLong = QString(QStringLiteral("слово ")).repeated(40);
    const QString shorter = QStringLiteral("слово слово слово");
    // Rows 3 and 4 repeat rows 1 and 2 exactly. Every row's texts differ from the row before, and
    // row 3 meets row 1's overflowing text again.
    const QList<QVariantHash> rows{
        {{"id", 1}, {"name", tooLong}, {"label", QStringLiteral("Кому")}},
        {{"id", 2}, {"name", shorter}, {"label", QStringLiteral("Кому и куда")}},
        {{"id", 3}, {"name", tooLong}, {"label", QStringLiteral("Кому")}},
        {{"id", 4}, {"name", shorter}, {"label", QStringLiteral("Кому и куда")}},
    };
    const Laid laid = layOut(bandReport({name, label}), rows);
    // Both rows with the too-long name are reported, the repeated one included.
    QCOMPARE(laid.overflows, (QStringList{"1:name", "3:name"}));

    // Each row as it comes out when laid out alone.
    for (int row = 0; row < rows.size(); ++row) {
        // The same report laid out with only this row is the reference. Its single page must match
        // this row's page in lines, box and font for both elements.
        const Laid alone = layOut(bandReport({name, label}), {rows[row]});
        for (const QString& element : {QStringLiteral("name"), QStringLiteral("label")}) {
            const DrawOp* got = laid.document.pages[row].find(element);
            const DrawOp* expected = alone.document.pages[0].find(element);
            QVERIFY(got && expected);
            QCOMPARE(got->lines, expected->lines);
            QCOMPARE(got->rect, expected->rect);
            QCOMPARE(got->font, expected->font);
        }
    }
    // The shorter name must keep a larger size than the long one, and the longer label must give a
    // wider box. This shows neither row took its predecessor's layout.
    QVERIFY(laid.document.pages[1].find(QStringLiteral("name"))->font.pointSizeF() >
            laid.document.pages[0].find(QStringLiteral("name"))->font.pointSizeF());
    QVERIFY(laid.document.pages[1].find(QStringLiteral("label"))->rect.width() >
            laid.document.pages[0].find(QStringLiteral("label"))->rect.width());
}

#include "tst_reportfit.moc"
