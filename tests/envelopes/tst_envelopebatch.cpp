/*
 * Tests the command-line envelope export and the C5 layout it prints. The tests fill an
 * EnvelopeFixture database, close it, and run the batch on the fixture's folder with runBatch,
 * then check the exit code, standard error and the files left behind. A successful C5 export is
 * checked page by page against the layout's element positions. Each failure must exit non-zero
 * with one error line and leave no output or partial file. Special output paths must stay as they
 * were, and --help must list the options.
 */
#include "envelopefixture.h"
#include "envelopes/envelopebatchexport.h"
#include "envelopes/tformviewc5.h"
#include "tests/support/batchrun.h"
#include "tests/support/pdfwords.h"

#include <QFontDatabase>
#include <QImage>
#include <QTest>
#include <QTextStream>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace {

// Every batch run here goes through this wrapper, with the fixture's folder and the command-line
// arguments.
BatchResult runBatch(const QString& baseFolder, const QStringList& options)
{
    return runBatchIn(baseFolder, options);
}

} // namespace

class TestEnvelopeBatch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void onePagePerFilteredRow_withTheSameSender();
    void c5ToPdf_textWhereTheLayoutPutsIt();
    void failures_data();
    void failures();
    void specialOutputs_areRefused_data();
    void specialOutputs_areRefused();
    void helpListsTheOptions();
};

void TestEnvelopeBatch::initTestCase()
{
    // Registered before any layout is drawn so the exported pages use this font.
    QFontDatabase::addApplicationFont(QStringLiteral(ZIPCODE_FONT_PATH));
}

void TestEnvelopeBatch::onePagePerFilteredRow_withTheSameSender()
{
    EnvelopeFixture fixture;
    QVERIFY2(fixture.isValid(), qPrintable(fixture.error()));
    fixture.addSender(QStringLiteral("Первый"), false);
    fixture.addSender(QStringLiteral("Основной"), false);
    // Names count down, so i = 0 gives "Получатель 11" and i = 11 gives "00". The unmarked rows i
    // = 10 and 11 are "01" and "00", leaving "02"…"11" marked. i % 3 picks which of the three mark
    // columns holds the mark.
    for (int i = 0; i < 12; ++i) {
        // Ten of twelve marked, in three ways; the shown order is by name.
        const QString mark = i < 10 ? QStringLiteral("True") : QStringLiteral("False");
        fixture.addRecipient(QStringLiteral("Получатель %1").arg(11 - i, 2, 10, QLatin1Char('0')),
                             QStringLiteral("1010%1").arg(i, 2, 10, QLatin1Char('0')),
                             QStringLiteral("Адрес"), i % 3 == 0 ? mark : QStringLiteral("False"),
                             i % 3 == 1 ? mark : QStringLiteral("False"),
                             i % 3 == 2 ? mark : QStringLiteral("False"));
    }
    Cursor& klient = *fixture.tdm().Klient();
    Cursor& myData = *fixture.tdm().MyData();
    // A row is printed if any one of the three marks is set, which matches the ten marked rows.
    klient.setFilter(QStringLiteral("MetPrint='True' or MetZakaz='True' or MetOpis='True'"));
    klient.setFiltered(true);
    // Both senders were added without the default flag, so the cursor position alone decides that
    // the last one, "Основной", is printed.
    myData.last(); // the current sender is the one printed
    TFormViewC5 layout;
    const ReportDocument document = layout.document(klient, myData);
    // Ten pages, one per filtered row.
    QCOMPARE(document.pages.size(), 10);
    for (int i = 0; i < document.pages.size(); ++i) {
        const DocumentPage& page = document.pages[i];
        QCOMPARE(page.find(QStringLiteral("S2"))->text(), QStringLiteral("Основной"));
        // Page i shows the (i + 2)-th name: page 0 holds "02", the smallest marked name.
        QCOMPARE(page.find(QStringLiteral("R2"))->text(),
                 QStringLiteral("Получатель %1").arg(i + 2, 2, 10, QLatin1Char('0')));
    }
}

void TestEnvelopeBatch::c5ToPdf_textWhereTheLayoutPutsIt()
{
    EnvelopeFixture fixture;
    QVERIFY2(fixture.isValid(), qPrintable(fixture.error()));
    // A small valid image saved in the base folder and given to the default sender by its relative
    // name.
    QImage logo(40, 20, QImage::Format_RGB32);
    logo.fill(Qt::darkGreen);
    QVERIFY(logo.save(fixture.baseFolder() + QStringLiteral("/logo.bmp")));
    // The non-default sender must not appear on any page.
    fixture.addSender(QStringLiteral("Запасной"), false);
    fixture.addSender(QStringLiteral("Ромашка"), true, QStringLiteral("logo.bmp"));
    // Иванову is marked in the second column and Петрову in the first; Сидорову has no mark.
    fixture.addRecipient(QStringLiteral("Иванову"), QStringLiteral("101000"),
                         QStringLiteral("Москва"), QStringLiteral("False"), QStringLiteral("True"));
    fixture.addRecipient(QStringLiteral("Петрову"), QStringLiteral("620000"),
                         QStringLiteral("Екатеринбург"), QStringLiteral("True"));
    fixture.addRecipient(QStringLiteral("Сидорову"), QStringLiteral("630000"),
                         QStringLiteral("Новосибирск"), QStringLiteral("False"));
    // Row count before the export, compared after reopening to show the export logs nothing.
    const int logRows = fixture.tdm().PrintDaY()->recordCount();
    // Closed so the batch process opens the tables on its own.
    fixture.close();

    const QString pdf = fixture.baseFolder() + QStringLiteral("/out.pdf");
    const BatchResult result =
        runBatch(fixture.baseFolder(), {QStringLiteral("--export-envelopes"), QStringLiteral("C5"),
                                        QStringLiteral("--output"), pdf});
    QVERIFY2(result.code == 0, qPrintable(result.err));
    // A successful export writes nothing to standard error.
    QVERIFY(result.err.isEmpty());

    QList<QSizeF> pages;
    const QList<PdfWord> words = pdfWords(pdf, &pages);
    // pdfWords yields no pages when the extraction tool is missing, so the test skips rather than
    // fails.
    if (pages.isEmpty())
        QSKIP("pdftotext is not available");
    QCOMPARE(pages.size(), 2); // Сидорову is not marked
    for (const QSizeF& size : pages)
        QVERIFY(qAbs(size.width() - 229) < 0.5 && qAbs(size.height() - 162) < 0.5);

    // Recipients in name order, each with the default sender; positions as on the C5 layout.
    const struct
    {
        // Word to find, zero-based page index, and the top-left corner in mm of the layout element
        // that holds it.
        QString text;
        int page;
        QPointF topLeft;
    } expected[] = {
        {QStringLiteral("Иванову"), 0, {121.4, 99.7}}, // R2
        {QStringLiteral("Москва"), 0, {121.2, 113.0}}, // R6
        {QStringLiteral("заказное"), 0, {106.6, 7.9}}, // K1, after its leading space
        {QStringLiteral("Ромашка"), 0, {27.0, 11.9}},  // S2
        {QStringLiteral("Кому"), 0, {112.2, 101.6}},   // R1
        {QStringLiteral("Петрову"), 1, {121.4, 99.7}}, {QStringLiteral("Ромашка"), 1, {27.0, 11.9}},
    };
    for (const auto& item : expected) {
        const PdfWord* word = findWord(words, item.text, item.page);
        QVERIFY2(word, qPrintable(item.text));
        // The word's box starts at the element's box; the glyph box sits a little lower
        // and, after a leading space, a little to the right.
        QVERIFY2(word->mm.left() - item.topLeft.x() > -0.3 &&
                     word->mm.left() - item.topLeft.x() < 2.5,
                 qPrintable(QStringLiteral("%1 x %2").arg(item.text).arg(word->mm.left())));
        QVERIFY2(qAbs(word->mm.top() - item.topLeft.y()) < 1.5,
                 qPrintable(QStringLiteral("%1 y %2").arg(item.text).arg(word->mm.top())));
    }
    QVERIFY(!findWord(words, QStringLiteral("Запасной"), 0));
    QVERIFY(!findWord(words, QStringLiteral("Сидорову"), 0) &&
            !findWord(words, QStringLiteral("Сидорову"), 1));

    // No print-log rows were written.
    fixture.reopen();
    // The export must leave the print log as it was.
    QCOMPARE(fixture.tdm().PrintDaY()->recordCount(), logRows);
}

void TestEnvelopeBatch::failures_data()
{
    // Each row names a situation the test builds and a fragment its single error line must
    // contain.
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("messagePart");
    QTest::newRow("unknown type") << QStringLiteral("type") << QStringLiteral("C7");
    QTest::newRow("unwritable output") << QStringLiteral("output") << QStringLiteral("nowhere");
    QTest::newRow("closed tables") << QStringLiteral("tables") << QStringLiteral("db");
    QTest::newRow("unreadable logo") << QStringLiteral("logo") << QStringLiteral("broken.bmp");
    QTest::newRow("nobody marked") << QStringLiteral("unmarked") << QStringLiteral("отмечен");
    QTest::newRow("unknown option") << QStringLiteral("option") << QStringLiteral("--colour");
}

void TestEnvelopeBatch::failures()
{
    QFETCH(QString, situation);
    QFETCH(QString, messagePart);
    EnvelopeFixture fixture;
    QVERIFY2(fixture.isValid(), qPrintable(fixture.error()));
    const QString logo = fixture.baseFolder() + QStringLiteral("/broken.bmp");
    // A file that is not a readable image is written for every row, but only the logo row gives it
    // to the sender.
    QFile broken(logo);
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("BM broken");
    broken.close();
    fixture.addSender(QStringLiteral("Ромашка"), true,
                      situation == QLatin1String("logo") ? logo : QString());
    fixture.addRecipient(
        QStringLiteral("Иванову"), QStringLiteral("101000"), QStringLiteral("Москва"),
        situation == QLatin1String("unmarked") ? QStringLiteral("False") : QStringLiteral("True"));
    fixture.close();
    // The database file is removed after close, so the batch finds a table missing.
    if (situation == QLatin1String("tables"))
        QVERIFY(QFile::remove(fixture.databaseFolder() + QStringLiteral("/user.db")));

    QString output = fixture.baseFolder() + QStringLiteral("/out.pdf");
    // The parent folder does not exist, so the PDF cannot be written.
    if (situation == QLatin1String("output"))
        output = fixture.baseFolder() + QStringLiteral("/nowhere/out.pdf");
    // C7 is the unknown type; every other row exports DL.
    QStringList options{QStringLiteral("--export-envelopes"),
                        situation == QLatin1String("type") ? QStringLiteral("C7")
                                                           : QStringLiteral("DL"),
                        QStringLiteral("--output"), output};
    // An unknown option after otherwise valid ones must still fail the whole run.
    if (situation == QLatin1String("option"))
        options.append(QStringLiteral("--colour"));

    const BatchResult result = runBatch(fixture.baseFolder(), options);
    QVERIFY(result.code != 0);
    QVERIFY2(result.err.contains(messagePart), qPrintable(result.err));
    // Exactly one newline: the error is a single line.
    QCOMPARE(result.err.count(u'\n'), 1); // one line
    QVERIFY(!QFile::exists(output));
    // Nothing half-written either (QSaveFile's temporary name starts with the output's).
    const QStringList leftovers =
        QDir(QFileInfo(output).absolutePath()).entryList({QStringLiteral("out.pdf*")});
    QVERIFY2(leftovers.isEmpty(), qPrintable(leftovers.join(u',')));
}

void TestEnvelopeBatch::specialOutputs_areRefused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("pipe") << QStringLiteral("fifo");
    QTest::newRow("symbolic link") << QStringLiteral("symlink");
    QTest::newRow("device") << QStringLiteral("device");
    QTest::newRow("folder") << QStringLiteral("folder");
    QTest::newRow("standard output") << QStringLiteral("-");
}

// A script naming a device, a pipe or a link as the output must not have it replaced by the
// PDF; "-" is no file name either.
void TestEnvelopeBatch::specialOutputs_areRefused()
{
    // Each kind is built at the output path before the run; "-" is passed as the output path
    // itself.
    QFETCH(QString, kind);
    EnvelopeFixture fixture;
    QVERIFY2(fixture.isValid(), qPrintable(fixture.error()));
    fixture.addSender(QStringLiteral("Ромашка"), true);
    fixture.addRecipient(QStringLiteral("Иванову"), QStringLiteral("101000"),
                         QStringLiteral("Москва"), QStringLiteral("True"));
    fixture.close();
    const QDir base(fixture.baseFolder());
    // kept.txt is the link's target; its content is checked unchanged after the run.
    const QString kept = base.filePath(QStringLiteral("kept.txt"));
    QFile keptFile(kept);
    QVERIFY(keptFile.open(QIODevice::WriteOnly));
    keptFile.write("kept");
    keptFile.close();

    QString output = base.filePath(QStringLiteral("out.pdf"));
    if (kind == u"fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(output).constData(), 0600), 0);
    else if (kind == u"symlink")
        QVERIFY(QFile::link(kept, output));
    else if (kind == u"device") {
        // A node of our own, never /dev/null itself: a fault would replace it.
        if (::mknod(QFile::encodeName(output).constData(), S_IFCHR | 0600, makedev(1, 3)) != 0)
            QSKIP("Making a device node needs root");
    } else if (kind == u"folder")
        QVERIFY(base.mkdir(QStringLiteral("out.pdf")));
    else
        output = kind;
    // Type of the path before the run, compared after it to show nothing replaced it.
    const QFileInfo before(output);

    const BatchResult result =
        runBatch(fixture.baseFolder(), {QStringLiteral("--export-envelopes"), QStringLiteral("C5"),
                                        QStringLiteral("--output"), output});
    // Refusing the output uses the export's Failed code, not just any non-zero value.
    QCOMPARE(result.code, int(EnvelopeBatchExport::Failed));
    QCOMPARE(result.err.count(u'\n'), 1);
    const QFileInfo after(output);
    // A link stays a link, a folder a folder, and a missing "-" stays missing.
    QCOMPARE(after.isSymLink(), before.isSymLink());
    QCOMPARE(after.isFile(), before.isFile());
    QCOMPARE(after.isDir(), before.isDir());
    QVERIFY(keptFile.open(QIODevice::ReadOnly));
    QCOMPARE(keptFile.readAll(), QByteArray("kept"));
    // No file named "-" appears in the fixture's folder.
    QVERIFY(!base.exists(QStringLiteral("-")));
    // "out.pdf?*" needs at least one more character, so it skips the special node itself but
    // catches any temporary file beside it.
    QCOMPARE(base.entryList({QStringLiteral("out.pdf?*")}), QStringList());
}

void TestEnvelopeBatch::helpListsTheOptions()
{
    // --help needs no database, so the current folder serves.
    const BatchResult result = runBatch(QDir::currentPath(), {QStringLiteral("--help")});
    QCOMPARE(result.code, 0);
    // "C6, DL, C5" must appear as the list of envelope types.
    for (const char* option : {"--export-envelopes", "--output", "--help", "C6, DL, C5"})
        QVERIFY2(result.out.contains(QString::fromUtf8(option)), option);
}

QTEST_MAIN(TestEnvelopeBatch)
#include "tst_envelopebatch.moc"
