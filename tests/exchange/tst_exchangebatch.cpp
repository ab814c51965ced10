/*
 * Runs the command-line exchange mode through runBatchIn against a fresh test install for each
 * test, then checks the exit code, the standard output and error text, and the recipients left in
 * the base folder. Each test gets its own TestInstall, with the export template copied in and the
 * working directory set to the base folder, so relative file names in the arguments resolve there.
 * Tests that need a reader program that sends rows and then refuses replace IsolatedSheetReader's
 * program with a shell script from readerScript. That setting is process-wide, so the test puts
 * SHEET_READER back right after the run.
 */
#include "exchange/exchangebatch.h"
#include "spreadsheet/isolatedsheetreader.h"
#include "spreadsheet/sheetdata.h"
#include "spreadsheet/sheetstream.h"
#include "spreadsheet/spreadsheetreader.h"
#include "tests/exchange/importfixture.h"
#include "tests/support/batchrun.h"
#include "tests/support/testinstall.h"

#include <QProcess>
#include <QtTest>

using namespace ImportFixture;

namespace {

// Joins the fixture folder fixed at build time with a slash and the name, so "recipients.ods"
// becomes EXCHANGE_FIXTURES "/recipients.ods".
QString fixture(const char* name)
{
    return QStringLiteral(EXCHANGE_FIXTURES "/") + QLatin1String(name);
}

} // namespace

class TestExchangeBatch : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Set once for the whole run; tests that replace the reader restore this value themselves.
    void initTestCase() { IsolatedSheetReader::setProgram(QStringLiteral(SHEET_READER)); }
    void init()
    {
        // Each test starts from an empty address book, so recipient counts never carry over
        // between tests.
        m_install = std::make_unique<TestInstall>();
        QVERIFY2(m_install->isValid(), qPrintable(m_install->error()));
        QVERIFY(QFile::copy(QStringLiteral(EXPORT_TEMPLATE),
                            QDir(m_install->baseFolder()).filePath("export.xlsx")));
        // Relative arguments such as "export.xlsx" or "empty.xlsx" resolve against this folder.
        QVERIFY(QDir::setCurrent(m_install->baseFolder()));
    }
    void cleanup()
    {
        // The working directory leaves the base folder before the install that owns it is
        // destroyed.
        QDir::setCurrent(QDir::tempPath());
        m_install.reset();
    }

    void import_printsWhatItDid()
    {
        const auto [code, out, err] = run({"--import", fixture("recipients-cp1251.csv")});
        QCOMPARE(code, int(ExchangeBatch::Success));
        QCOMPARE(out.trimmed(),
                 QStringLiteral("Прочитано строк: 4; добавлено получателей: 3; пропущено: 1."));
        // Four rows were read and one was skipped, so exactly three recipients are on disk.
        QCOMPARE(recipients(m_install->baseFolder()).size(), 3);
        // Again: every row is a duplicate now.
        const auto again = run({"--import=" + fixture("recipients.ods")});
        QCOMPARE(again.out.trimmed(),
                 QStringLiteral("Прочитано строк: 4; добавлено получателей: 0; пропущено: 4."));
    }

    // Books saved by LibreOffice Calc: every format stores the recipients as the suite
    // shows them, formulas' results and dates included.
    void import_storesWhatTheSheetShows_data()
    {
        // Each row names one workbook; the test body expects the same three recipients from every
        // one of them.
        QTest::addColumn<QString>("file");
        QTest::newRow("ods") << fixture("features.ods");
        QTest::newRow("xlsx") << fixture("features.xlsx");
        QTest::newRow("xls") << fixture("features.xls");
    }
    void import_storesWhatTheSheetShows()
    {
        QFETCH(QString, file);
        const auto [code, out, err] = run({"--import", file});
        QVERIFY2(code == ExchangeBatch::Success, qPrintable(err));
        // Spaces around the first name and the line break inside the address survive as they are;
        // the third row has an empty group, and its last field is stored as the text 45366.5.
        QCOMPARE(recipients(m_install->baseFolder()),
                 (QStringList{"  Смирнова Анна  |190000|Санкт-Петербург\nНевский пр., д. "
                              "3|Клиенты|15.03.2024",
                              "Петров Пётр|190001|г. Тверь, ул. Советская, 5|Партнёры|16.03.2024",
                              "Сидоров Сидор|101000|Москва||45366.5"}));
    }

    // Rows the reader program sends ahead are stored as they come, and count only if the
    // whole read succeeds.
    void import_rowsSentAhead_countOnlyWithTheWholeFile_data()
    {
        // The refused case sends only part of the sheet and then a refusal in place of the rest.
        QTest::addColumn<bool>("refused");
        QTest::newRow("read to the end") << false;
        QTest::newRow("refused after three parts") << true;
    }
    void import_rowsSentAhead_countOnlyWithTheWholeFile()
    {
        QFETCH(bool, refused);
        // Thirty new rows, split into one byte array for each write of at most five rows, as the
        // reader program would send them.
        const QList<QByteArray> parts = answerParts(newRows(30), 5);
        QTemporaryDir dir;
        // The refused answer is the first three parts followed by the encoded refusal without its
        // first eight bytes; the full answer joins every part.
        const QByteArray answer =
            refused ? parts[0] + parts[1] + parts[2] +
                          SheetStream::encodeRefusal(QStringLiteral("книга повреждена")).mid(8)
                    : parts.join();
        // The script writes the prepared answer. The real reader is restored before any QCOMPARE
        // below can return early, so later tests never run against the script.
        IsolatedSheetReader::setProgram(readerScript(dir.path(), answer));
        const auto [code, out, err] = run({"--import", fixture("recipients.xlsx")});
        IsolatedSheetReader::setProgram(QStringLiteral(SHEET_READER));
        if (refused) {
            // The error names the workbook and carries the reason given in the refusal.
            QCOMPARE(code, int(ExchangeBatch::Failed));
            QVERIFY2(err.contains(u"recipients.xlsx") && err.contains(u"книга повреждена"),
                     qPrintable(err));
            // Rows stored from the parts already sent are gone once the read is refused.
            QVERIFY(recipients(m_install->baseFolder()).isEmpty());
        } else {
            QVERIFY2(code == ExchangeBatch::Success, qPrintable(err));
            QCOMPARE(
                out.trimmed(),
                QStringLiteral("Прочитано строк: 30; добавлено получателей: 30; пропущено: 0."));
            // All thirty rows are new, so every one of them is added.
            QCOMPARE(recipients(m_install->baseFolder()).size(), 30);
        }
    }

    void import_passwordProtected_isSaidSo_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("ods") << fixture("secret.ods");
        QTest::newRow("xls") << fixture("secret.xls");
    }
    // Each protected book fails with a message about the password, and nothing is stored.
    void import_passwordProtected_isSaidSo()
    {
        QFETCH(QString, file);
        const auto [code, out, err] = run({"--import", file});
        QCOMPARE(code, int(ExchangeBatch::Failed));
        QVERIFY2(err.contains(u"защищена паролем"), qPrintable(err));
        QVERIFY(recipients(m_install->baseFolder()).isEmpty());
    }

    void export_writesTheWorkbook()
    {
        // Three recipients are imported first so that the export has something to write.
        QVERIFY(run({"--import", fixture("recipients.xls")}).code == ExchangeBatch::Success);
        QTemporaryDir dir;
        const QString file = dir.filePath("выгрузка.xlsx");
        const auto [code, out, err] = run({"--export", file});
        QCOMPARE(code, int(ExchangeBatch::Success));
        QCOMPARE(out.trimmed(), QStringLiteral("Выгружено получателей: 3."));
        SheetData sheet;
        QString error;
        QVERIFY2(SpreadsheetReader::read(file, &sheet, &error), qPrintable(error));
        // Two heading rows plus three recipients give a last row of 5.
        QCOMPARE(sheet.lastRow(), 5);
        // In the list's order (by name): the company comes second.
        QCOMPARE(sheet.text(4, 1), QStringLiteral("ООО \"Ромашка\""));
        // The index keeps its leading zero through export and reading back.
        QCOMPARE(sheet.text(4, 2), QStringLiteral("012345"));
    }

    void failures_andUsage_data()
    {
        // Each case gives the arguments, the expected exit code and a fragment that standard error
        // must contain.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        QTest::newRow("both") << QStringList{"--import", "a.csv", "--export", "b.xlsx"}
                              << int(ExchangeBatch::UsageError) << "что-то одно";
        QTest::newRow("no file") << QStringList{"--import"} << int(ExchangeBatch::UsageError)
                                 << "указать файл";
        QTest::newRow("unknown") << QStringList{"--export", "b.xlsx", "--quiet"}
                                 << int(ExchangeBatch::UsageError) << "--quiet";
        QTest::newRow("standard output")
            << QStringList{"--export", "-"} << int(ExchangeBatch::UsageError) << "«-»";
        // Exporting onto the template in the base folder is refused as a failure, not as a usage
        // error.
        QTest::newRow("over the template") << QStringList{"--export", "export.xlsx"}
                                           << int(ExchangeBatch::Failed) << "файл самой программы";
        QTest::newRow("missing file")
            << QStringList{"--import", "нет.xlsx"} << int(ExchangeBatch::Failed) << "нет.xlsx";
        // The install holds no recipients, so the export fails before any file is made.
        QTest::newRow("no recipients") << QStringList{"--export", "empty.xlsx"}
                                       << int(ExchangeBatch::Failed) << "Получателей нет";
    }
    void failures_andUsage()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, code);
        QFETCH(QString, message);
        // The template is read before and after the run, so no argument combination may change it.
        const QByteArray templateBefore = readTemplate();
        const auto result = run(arguments);
        QCOMPARE(result.code, code);
        QVERIFY2(result.err.contains(message), qPrintable(result.err));
        QCOMPARE(readTemplate(), templateBefore);
        // No case may leave empty.xlsx behind; the "no recipients" case is the one that names it.
        QVERIFY(!QFile::exists("empty.xlsx"));
    }

    // The program itself hands the arguments over, with no display needed.
    void program_dispatchesTheBatchMode()
    {
        QProcess program;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // With no platform plugin or display set, the test passes only if the batch arguments are
        // handled before any window is needed.
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("DISPLAY"));
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(m_install->baseFolder());
        program.start(QStringLiteral(VOZAZIZ), {"--import", fixture("recipients-utf16.csv")});
        // The real executable is started here, so it gets a generous minute to finish.
        QVERIFY(program.waitForFinished(60000));
        QCOMPARE(program.exitCode(), 0);
        QVERIFY(QString::fromUtf8(program.readAllStandardOutput())
                    .contains(u"добавлено получателей: 3"));
    }

private:
    // Holds the fields of BatchResult so that tests can unpack code, out and err with structured
    // bindings.
    struct Result
    {
        int code;
        QString out, err;
    };
    Result run(const QStringList& arguments)
    {
        const BatchResult result = runBatchIn(m_install->baseFolder(), arguments);
        return {result.code, result.out, result.err};
    }
    QByteArray readTemplate()
    {
        QFile file(QDir(m_install->baseFolder()).filePath("export.xlsx"));
        // An unreadable or absent template reads as an empty array, so its removal would still
        // show up in a comparison.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Recreated in init and dropped in cleanup; it owns the base folder of the current test.
    std::unique_ptr<TestInstall> m_install;
};

QTEST_MAIN(TestExchangeBatch)
#include "tst_exchangebatch.moc"
