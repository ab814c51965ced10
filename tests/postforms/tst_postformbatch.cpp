/*
 * Runs the program's batch export of the postal forms against fixture databases and checks the
 * PDFs through the word positions that pdfWords extracts. The forms are 103 (register), 119
 * (notification) and 107 (inventory). Each test fills a fixture, closes it so the batch run can
 * open the tables, exports one form, and compares page counts, page sizes and word positions in
 * millimetres with the report layout. When pdfWords yields no pages, the geometry checks are
 * skipped. The failures table covers error cases: the exit code, a one-line message, and no output
 * file left behind.
 */
#include "postformfixture.h"
#include "postforms/postformbatchexport.h"
#include "postforms/postformblanks.h"
#include "tests/support/batchrun.h"
#include "tests/support/pdfwords.h"

#include <QFile>
#include <QProcess>
#include <QTest>
#include <QTextStream>

namespace {

BatchResult runBatch(const QString& baseFolder, const QStringList& options)
{
    return runBatchIn(baseFolder, options);
}

// Mark lists passed to addRecipient; joining them with + marks a recipient for both forms.
const QStringList kZakaz{QStringLiteral("MetZakaz")};
const QStringList kUved{QStringLiteral("MetUvedomlenie")};

} // namespace

class TestPostFormBatch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void notificationsToPdf_digitsInTheBlanksBoxes();
    void registerToPdf_rowsUnderTheHeader();
    void registerDate_isRussianWhateverTheMachinesLocale();
    void inventoryToPdf_twoCopiesOnALandscapePage();
    void failures_data();
    void failures();
    void helpListsTheOptions();
};

void TestPostFormBatch::notificationsToPdf_digitsInTheBlanksBoxes()
{
    PostFormFixture fixture;
    QVERIFY2(fixture.isValid(), qPrintable(fixture.error()));
    // Two senders. Only the one with Met true is expected on the blanks; the check after the
    // layout loop confirms the other never appears.
    fixture.addSender(QStringLiteral("Запасной"), QStringLiteral("111111"), false);
    fixture.addSender(QStringLiteral("Ромашка"), QStringLiteral("190000"), true);
    // Иванову and Петрову carry the notification mark and Сидорову only the order mark, so two
    // blanks are expected, one per marked recipient.
    fixture.addRecipient(QStringLiteral("Иванову"), QStringLiteral("101000"),
                         QStringLiteral("Москва"), kUved);
    fixture.addRecipient(QStringLiteral("Петрову"), QStringLiteral("623456"),
                         QStringLiteral("Тула"), kUved + kZakaz);
    fixture.addRecipient(QStringLiteral("Сидорову"), QStringLiteral("630000"),
                         QStringLiteral("Омск"), kZakaz);
    // Closing releases the tables before the separate batch process opens them.
    fixture.close();

    const QString pdf = fixture.baseFolder() + QStringLiteral("/out.pdf");
    const BatchResult result =
        runBatch(fixture.baseFolder(), {QStringLiteral("--export-form"), QStringLiteral("119"),
                                        QStringLiteral("--output"), pdf});
    QVERIFY2(result.code == 0, qPrintable(result.err));
    QList<QSizeF> pages;
    const QList<PdfWord> words = pdfWords(pdf, &pages);
    if (pages.isEmpty())
        QSKIP("pdftotext is not available");
    QCOMPARE(pages.size(), 2); // Сидорову has no notification mark
    for (const QSizeF& size : pages)
        QVERIFY(qAbs(size.width() - 210) < 0.5 && qAbs(size.height() - 297) < 0.5);

    // Texts where the report puts them: margin 15 mm plus the element's position.
    const struct
    {
        QString text;
        int page;
        QPointF topLeft;
    } expected[] = {
        {QStringLiteral("Ромашка"), 0, {15 + 91.02, 15 + 56.09}},  // QRDBText4
        {QStringLiteral("Иванову"), 0, {15 + 40.48, 15 + 157.96}}, // QRDBText6
        {QStringLiteral("Москва"), 0, {15 + 29.90, 15 + 164.84}},  // QRDBText2
        {QStringLiteral("Ромашка"), 1, {15 + 91.02, 15 + 56.09}},
        {QStringLiteral("Петрову"), 1, {15 + 40.48, 15 + 157.96}},
    };
    for (const auto& item : expected) {
        const QList<PdfWord> found = wordsOnPage(words, item.text, item.page);
        QVERIFY2(found.size() == 1, qPrintable(item.text));
        const QRectF box = found.first().mm;
        // The horizontal window is lopsided: a word may start 0.3 mm left of the element or up to
        // 1.5 mm right of it. For Ромашка that means a left edge between 105.72 and 107.52. The
        // vertical check allows ±1.5 mm.
        QVERIFY2(box.left() - item.topLeft.x() > -0.3 && box.left() - item.topLeft.x() < 1.5,
                 qPrintable(QStringLiteral("%1 x %2").arg(item.text).arg(box.left())));
        QVERIFY2(qAbs(box.top() - item.topLeft.y()) < 1.5,
                 qPrintable(QStringLiteral("%1 y %2").arg(item.text).arg(box.top())));
    }
    QVERIFY(wordsOnPage(words, QStringLiteral("Запасной"), 0).isEmpty());

    // Every index digit lies inside its own box of the blank, for the sender (upper half)
    // and the recipient (lower half). The blank's corner is centred in its frame.
    const QSizeF blank = PostFormBlanks::millimetres(PostFormBlanks::kNotificationPixels);
    // The blank is centred in a 179.65 × 250.30 mm frame that starts 0.26 mm inside the 15 mm
    // margin, so half of the leftover width and height is added to the frame's corner. Every box
    // rectangle is then shifted by this corner into page coordinates.
    const QPointF corner(15 + 0.26 + (179.65 - blank.width()) / 2,
                         15 + 0.26 + (250.30 - blank.height()) / 2);
    QList<QRectF> senderBoxes, recipientBoxes;
    // Boxes are collected in the blank's item order, and items without text are skipped. The i-th
    // box is later matched to the i-th digit sorted by x, so that order must run left to right.
    for (const BlankItem& item : PostFormBlanks::notification()) {
        if (!item.text)
            continue;
        if (qstrcmp(item.text, "senderIndex") == 0)
            senderBoxes.append(item.rect.translated(corner));
        else if (qstrcmp(item.text, "recipientIndex") == 0)
            recipientBoxes.append(item.rect.translated(corner));
    }
    const struct
    {
        QString digits;
        QList<QRectF> boxes;
        int page;
    } indexes[] = {{QStringLiteral("190000"), senderBoxes, 0},
                   {QStringLiteral("101000"), recipientBoxes, 0},
                   {QStringLiteral("623456"), recipientBoxes, 1}};
    for (const auto& index : indexes) {
        QList<PdfWord> digits;
        for (const PdfWord& word : words) {
            // Keeps single-digit words on the right page that fall in a band taken from the first
            // box alone. The band starts 3 mm above its top, ends 3 mm below its bottom, and
            // starts 3 mm left of its left edge. All six boxes are assumed to share one row, and
            // the band height keeps the sender's digits apart from the recipient's.
            if (word.page == index.page && word.text.size() == 1 && word.text.at(0).isDigit() &&
                index.boxes.first().adjusted(-1, -3, 0, 3).top() < word.mm.top() &&
                word.mm.bottom() < index.boxes.first().bottom() + 3 &&
                word.mm.left() > index.boxes.first().left() - 3)
                digits.append(word);
        }
        // Sorting by left edge lines the digits up with the boxes and with the characters of the
        // index string.
        std::sort(digits.begin(), digits.end(),
                  [](const PdfWord& a, const PdfWord& b) { return a.mm.left() < b.mm.left(); });
        QCOMPARE(digits.size(), 6);
        for (int i = 0; i < 6; ++i) {
            QCOMPARE(digits[i].text, index.digits.mid(i, 1));
            // The digit's centre, not its whole rectangle, has to lie inside its box.
            QVERIFY2(index.boxes[i].contains(digits[i].mm.center()),
                     qPrintable(QStringLiteral("%1: digit %2 at %3,%4")
                                    .arg(index.digits)
                                    .arg(i + 1)
                                    .arg(digits[i].mm.center().x())
                                    .arg(digits[i].mm.center().y())));
        }
    }
}

void TestPostFormBatch::registerToPdf_rowsUnderTheHeader()
{
    PostFormFixture fixture;
    QVERIFY2(fixture.isValid(), qPrintable(fixture.error()));
    // Иванову and Петрову carry the order mark, so the register gets two rows and Сидорову is left
    // out. Петрову has an empty address, so the index follows the name on the same line.
    fixture.addRecipient(QStringLiteral("Иванову"), QStringLiteral("101000"),
                         QStringLiteral("Москва"), kZakaz);
    fixture.addRecipient(QStringLiteral("Петрову"), QStringLiteral("300000"), QString(), kZakaz);
    fixture.addRecipient(QStringLiteral("Сидорову"), QStringLiteral("630000"),
                         QStringLiteral("Омск"), kUved);
    fixture.close();
    const QString pdf = fixture.baseFolder() + QStringLiteral("/reestr.pdf");
    // The --option=value spelling is used here, and separate arguments in the other tests, so both
    // forms of the command line are exercised.
    const BatchResult result = runBatch(fixture.baseFolder(), {QStringLiteral("--export-form=103"),
                                                               QStringLiteral("--output=") + pdf});
    QVERIFY2(result.code == 0, qPrintable(result.err));
    QList<QSizeF> pages;
    const QList<PdfWord> words = pdfWords(pdf, &pages);
    if (pages.isEmpty())
        QSKIP("pdftotext is not available");
    QCOMPARE(pages.size(), 1);
    // The date line at the top of the header, over the blank's "от" line.
    const QList<PdfWord> from = wordsOnPage(words, QStringLiteral("от"), 0);
    QVERIFY(!from.isEmpty());
    // With a 20 mm left and 10 mm top margin, "от" should start at x 127.95 within 0.8 mm and at y
    // 10 within 1.5 mm.
    QVERIFY(qAbs(from.first().mm.left() - (20 + 107.95)) < 0.8);
    QVERIFY(qAbs(from.first().mm.top() - 10) < 1.5);
    // Rows in name order under the 60.06 mm header, in the addressee column.
    const struct
    {
        QString text;
        QPointF topLeft;
    } expected[] = {
        {QStringLiteral("Иванову"), {20 + 10.58, 10 + 60.06 + 0.79}},
        {QStringLiteral("Петрову"), {20 + 10.58, 10 + 60.06 + 12.70 + 0.79}},
        {QStringLiteral("300000"), {20 + 10.58, 10 + 60.06 + 12.70 + 0.79}},
    };
    for (const auto& item : expected) {
        const QList<PdfWord> found = wordsOnPage(words, item.text, 0);
        QVERIFY2(found.size() == 1, qPrintable(item.text));
        // Only a lower bound on x is checked, because the name and the index share a line and the
        // index starts somewhere to the right of the column edge.
        QVERIFY2(found.first().mm.left() >= item.topLeft.x() - 0.3,
                 qPrintable(QStringLiteral("%1 x %2").arg(item.text).arg(found.first().mm.left())));
        QVERIFY2(qAbs(found.first().mm.top() - item.topLeft.y()) < 1.5,
                 qPrintable(QStringLiteral("%1 y %2").arg(item.text).arg(found.first().mm.top())));
    }
    QVERIFY(wordsOnPage(words, QStringLiteral("Сидорову"), 0).isEmpty());
    // Running numbers centred in the first column.
    bool numberTwo = false;
    for (const PdfWord& word : wordsOnPage(words, QStringLiteral("2"), 0)) {
        // A "2" counts if its centre lies inside the first column, between x 20 and 29.79, and its
        // top is below 82.76 mm, the top of the second row. This rules out other twos such as
        // those in the date.
        numberTwo = numberTwo || (word.mm.center().x() > 20 && word.mm.center().x() < 20 + 9.79 &&
                                  word.mm.top() > 10 + 60.06 + 12.70);
    }
    QVERIFY(numberTwo);
}

void TestPostFormBatch::registerDate_isRussianWhateverTheMachinesLocale()
{
    PostFormFixture fixture;
    QVERIFY2(fixture.isValid(), qPrintable(fixture.error()));
    fixture.addRecipient(QStringLiteral("Иванову"), QStringLiteral("101000"),
                         QStringLiteral("Москва"), kZakaz);
    fixture.close();
    // The program itself, as a script starts it on a machine in the C locale.
    const QString pdf = fixture.baseFolder() + QStringLiteral("/reestr.pdf");
    // The program is started directly from the path in the VOZAZIZ macro, with LC_ALL and LANG
    // forced to the C locale and the base folder as its working directory.
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(fixture.baseFolder());
    // The date is read before and after the run, so a run that crosses midnight still matches one
    // of the two days.
    const QDate before = QDate::currentDate();
    program.start(QStringLiteral(VOZAZIZ),
                  {QStringLiteral("--export-form=103"), QStringLiteral("--output=") + pdf});
    // The run is given 60 seconds; on timeout the test fails instead of waiting forever.
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitCode(), 0);
    const QDate after = QDate::currentDate();
    QList<QSizeF> pages;
    const QList<PdfWord> words = pdfWords(pdf, &pages);
    if (pages.isEmpty())
        QSKIP("pdftotext is not available");
    const auto printed = [&](const QDate& day) {
        return !wordsOnPage(words, day.toString(QStringLiteral("dd.MM.yyyy")), 0).isEmpty();
    };
    // Passes if the dd.MM.yyyy form of either day appears as a word on the first page.
    QVERIFY(printed(before) || printed(after));
}

void TestPostFormBatch::inventoryToPdf_twoCopiesOnALandscapePage()
{
    PostFormFixture fixture;
    QVERIFY2(fixture.isValid(), qPrintable(fixture.error()));
    // Only Иванову carries the inventory mark; Петрову, with only the order mark, must not be
    // printed.
    fixture.addRecipient(QStringLiteral("Иванову"), QStringLiteral("101000"),
                         QStringLiteral("Москва"), {QStringLiteral("MetOpis")});
    fixture.addRecipient(QStringLiteral("Петрову"), QStringLiteral("300000"),
                         QStringLiteral("Тула"), kZakaz);
    fixture.close();
    const QString pdf = fixture.baseFolder() + QStringLiteral("/opis.pdf");
    const BatchResult result =
        runBatch(fixture.baseFolder(), {QStringLiteral("--export-form"), QStringLiteral("107"),
                                        QStringLiteral("--output"), pdf});
    QVERIFY2(result.code == 0, qPrintable(result.err));
    QList<QSizeF> pages;
    const QList<PdfWord> words = pdfWords(pdf, &pages);
    if (pages.isEmpty())
        QSKIP("pdftotext is not available");
    QCOMPARE(pages.size(), 1);
    // A4 landscape, 297 × 210 mm.
    QVERIFY(qAbs(pages[0].width() - 297) < 0.5 && qAbs(pages[0].height() - 210) < 0.5);
    for (const auto& [text, top] : {std::pair{QStringLiteral("Иванову"), 5 + 49.48},
                                    std::pair{QStringLiteral("Москва"), 5 + 55.56}}) {
        QList<PdfWord> copies = wordsOnPage(words, text, 0);
        QCOMPARE(copies.size(), 2);
        std::sort(copies.begin(), copies.end(),
                  [](const PdfWord& a, const PdfWord& b) { return a.mm.left() < b.mm.left(); });
        // The left copy starts at 28.02 mm within 1 mm, and the right copy exactly 148.70 mm
        // further right within 0.2 mm, so the second copy is the first shifted by a fixed offset.
        QVERIFY2(qAbs(copies[0].mm.left() - (5 + 23.02)) < 1, qPrintable(text));
        QVERIFY2(qAbs(copies[1].mm.left() - copies[0].mm.left() - 148.70) < 0.2, qPrintable(text));
        // Both copies sit at the same height: 54.48 mm for the name and 60.56 mm for the address,
        // within 1.5 mm.
        for (const PdfWord& copy : copies)
            QVERIFY2(qAbs(copy.mm.top() - top) < 1.5, qPrintable(text));
    }
    QVERIFY(wordsOnPage(words, QStringLiteral("Петрову"), 0).isEmpty());
}

void TestPostFormBatch::failures_data()
{
    // situation selects how failures() breaks the setup. messagePart is a substring expected on
    // stderr, and code is the exit code. Command-line mistakes exit with 2; problems met while
    // exporting exit with 1.
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("messagePart");
    QTest::addColumn<int>("code");
    QTest::newRow("unknown form") << QStringLiteral("form") << QStringLiteral("120") << 2;
    QTest::newRow("no output") << QStringLiteral("nooutput") << QStringLiteral("--output") << 2;
    QTest::newRow("unknown option") << QStringLiteral("option") << QStringLiteral("--colour") << 2;
    QTest::newRow("unwritable output")
        << QStringLiteral("output") << QStringLiteral("nowhere") << 1;
    QTest::newRow("output is a folder")
        << QStringLiteral("folder") << QStringLiteral("out.pdf") << 1;
    QTest::newRow("standard output") << QStringLiteral("dash") << QStringLiteral("«-»") << 1;
    // Which file did not open, and why.
    QTest::newRow("closed tables")
        << QStringLiteral("tables") << QStringLiteral("«user.db» не найден") << 1;
    QTest::newRow("damaged table")
        << QStringLiteral("damaged") << QStringLiteral("«Klient.DB» в папке") << 1;
    QTest::newRow("nobody marked") << QStringLiteral("unmarked") << QStringLiteral("119") << 1;
    QTest::newRow("no sender") << QStringLiteral("nosender") << QStringLiteral("Мои данные") << 1;
}

void TestPostFormBatch::failures()
{
    QFETCH(QString, situation);
    QFETCH(QString, messagePart);
    QFETCH(int, code);
    PostFormFixture fixture;
    QVERIFY2(fixture.isValid(), qPrintable(fixture.error()));
    // Only the "nosender" case leaves out the sender record.
    if (situation != QLatin1String("nosender"))
        fixture.addSender(QStringLiteral("Ромашка"), QStringLiteral("190000"), true);
    fixture.addRecipient(QStringLiteral("Иванову"), QStringLiteral("101000"),
                         QStringLiteral("Москва"),
                         situation == QLatin1String("unmarked") ? kZakaz : kUved);
    fixture.close();
    // The table files are damaged after close(), so the fixture's own module has already let go of
    // them.
    if (situation == QLatin1String("tables"))
        QVERIFY(QFile::remove(fixture.databaseFolder() + QStringLiteral("/user.db")));
    if (situation == QLatin1String("damaged")) {
        QFile klient(fixture.databaseFolder() + QStringLiteral("/Klient.DB"));
        QVERIFY(klient.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Klient.DB is overwritten with 8192 'x' bytes, leaving a file that exists but cannot be
        // read as a table.
        klient.write(QByteArray(8192, 'x'));
    }

    QString output = fixture.baseFolder() + QStringLiteral("/out.pdf");
    if (situation == QLatin1String("output"))
        output = fixture.baseFolder() + QStringLiteral("/nowhere/out.pdf");
    if (situation == QLatin1String("folder"))
        QVERIFY(QDir().mkpath(output));
    if (situation == QLatin1String("dash"))
        output = QStringLiteral("-");
    QStringList options{QStringLiteral("--export-form"), situation == QLatin1String("form")
                                                             ? QStringLiteral("120")
                                                             : QStringLiteral("119")};
    if (situation != QLatin1String("nooutput"))
        options << QStringLiteral("--output") << output;
    if (situation == QLatin1String("option"))
        options.append(QStringLiteral("--colour"));

    // Every other row exports form 119 with a valid sender and a marked recipient, so only the
    // broken part can cause the failure.
    const BatchResult result = runBatch(fixture.baseFolder(), options);
    QCOMPARE(result.code, code);
    QVERIFY2(result.err.contains(messagePart), qPrintable(result.err));
    // Exactly one newline on stderr means the whole failure is reported as a single line.
    QCOMPARE(result.err.count(u'\n'), 1); // one line
    if (situation == QLatin1String("folder")) {
        QVERIFY(QFileInfo(output).isDir());
        // The directory existed before the run and must survive it, so the file checks below do
        // not apply.
        return;
    }
    QVERIFY(!QFile::exists(output));
    // Also catches files named after the output, such as partial or temporary files beside it.
    const QStringList leftovers =
        QDir(fixture.baseFolder()).entryList({QStringLiteral("out.pdf*")});
    QVERIFY2(leftovers.isEmpty(), qPrintable(leftovers.join(u',')));
}

void TestPostFormBatch::helpListsTheOptions()
{
    // Run in the current folder with no database, since help must not need one. --help wins over
    // --export-form and exits with 0.
    const BatchResult result = runBatch(
        QDir::currentPath(), {QStringLiteral("--export-form=103"), QStringLiteral("--help")});
    QCOMPARE(result.code, 0);
    for (const char* part : {"--export-form", "--output", "103", "119", "107"})
        QVERIFY2(result.out.contains(QString::fromUtf8(part)), part);
}

QTEST_MAIN(TestPostFormBatch)
#include "tst_postformbatch.moc"
