/*
 * Drives the import and export commands of the main window through its CommandMap. The example
 * window, the file chooser and the opener of exported files are replaced by test callbacks, so no
 * user is needed. Each test builds a fresh install with a complete sender and the export template,
 * a ProgramWindows and a temporary export folder. A ScriptedPrompter in each test records the
 * message boxes the commands would show. The checks read recipients back from the base folder on
 * disk and also from the live cursor, whose filter, position and enabled state must come through
 * each command.
 */
#include "app/commandmap.h"
#include "app/programwindows.h"
#include "app/tformvozaziz.h"
#include "data/cursor.h"
#include "data/tdm.h"
#include "exchange/exchangecommands.h"
#include "exchange/recipientimport.h"
#include "exchange/tformprimerin.h"
#include "platform/fileopener.h"
#include "spreadsheet/isolatedsheetreader.h"
#include "spreadsheet/sheetdata.h"
#include "spreadsheet/sheetstream.h"
#include "spreadsheet/spreadsheetreader.h"
#include "tests/exchange/importfixture.h"
#include "tests/support/scriptedprompter.h"
#include "tests/support/testinstall.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QToolButton>
#include <QtTest>

using namespace ImportFixture;

namespace {

QString fixture(const char* name)
{
    // Joins the fixture folder fixed at build time with a slash and the file name.
    return QStringLiteral(EXCHANGE_FIXTURES "/") + QLatin1String(name);
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // Returns an empty array when the file cannot be opened.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The example window answered by a click on one of its buttons, as a user would.
std::function<void(TFormPrimerIn&)> clicking(const char* button)
{
    return [button](TFormPrimerIn& form) {
        // The form is shown and waited on until exposed before the click, so the click reaches a
        // visible button; the button is found by its object name.
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTest::mouseClick(form.findChild<QToolButton*>(QLatin1String(button)), Qt::LeftButton);
    };
}

QStringList exportedRows(const QString& file)
{
    // Reads the workbook back and joins the first five columns of each row with '|', as
    // recipients() does. A failed read returns a one-element list holding the error, so the
    // comparison that follows prints it.
    SheetData sheet;
    QString error;
    if (!SpreadsheetReader::read(file, &sheet, &error))
        return {error};
    QStringList rows;
    // Rows 1 and 2 are the title and headings; recipients start at row 3.
    for (int r = 3; r <= sheet.lastRow(); ++r) {
        QStringList cells;
        for (int c = 1; c <= 5; ++c)
            cells << sheet.text(r, c);
        rows << cells.join(u'|');
    }
    return rows;
}

} // namespace

class TestExchangeCommands : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The real reader is set once; tests that swap it restore it themselves.
    void initTestCase() { IsolatedSheetReader::setProgram(QStringLiteral(SHEET_READER)); }
    void init()
    {
        m_install = std::make_unique<TestInstall>();
        QVERIFY2(m_install->isValid(), qPrintable(m_install->error()));
        // Every test runs with a complete sender already stored.
        QVERIFY(m_install->addCompleteSender());
        QVERIFY(QFile::copy(QStringLiteral(EXPORT_TEMPLATE),
                            QDir(m_install->baseFolder()).filePath("export.xlsx")));
        QVERIFY(QDir::setCurrent(m_install->baseFolder()));
        // The windows are built only after the install, the template and the working directory are
        // ready.
        m_windows = std::make_unique<ProgramWindows>();
        m_exports = std::make_unique<QTemporaryDir>();
        // Exports go to a folder owned by the test, so tests can check that nothing was written
        // there.
        exchange().setExportFolder(m_exports->path());
        m_opened.clear();
        // Records every file the command asks to open and answers with m_openerWorks, which the
        // lambda reads at call time.
        FileOpener::setOpener([this](const QString& file) {
            m_opened << file;
            return m_openerWorks;
        });
        // Reset each time, because one test turns it off to act as if no spreadsheet program is
        // installed.
        m_openerWorks = true;
    }
    void cleanup()
    {
        // The opener captures this, so it is cleared before the windows and the install go away.
        FileOpener::setOpener({});
        m_windows.reset();
        QDir::setCurrent(QDir::tempPath());
        m_install.reset();
    }

    void exampleWindow_showsTheLayoutAndReportsTheChoice()
    {
        // Checks the layout of the example window: title, size, picture and both buttons with
        // their tooltips.
        TFormPrimerIn& form = *exchange().FormPrimerIn();
        QCOMPARE(form.windowTitle(),
                 QStringLiteral("Пример оформления файла для загрузки из Excel "));
        QCOMPARE(form.size(), QSize(770, 602));
        QCOMPARE(form.Image1()->geometry(), QRect(0, 0, 768, 545));
        QCOMPARE(form.Image1()->pixmap().size(), QSize(768, 545));
        QCOMPARE(form.sBitBtn1()->geometry(), QRect(558, 555, 40, 40));
        QCOMPARE(form.sBitBtn1()->toolTip(), QStringLiteral("Загрузить"));
        QCOMPARE(form.sBitBtn2()->geometry(), QRect(687, 555, 40, 40));
        QCOMPARE(form.sBitBtn2()->toolTip(), QStringLiteral("Закрыть"));
        // The Load button sets Tag to 1 and hides the window.
        clicking("sBitBtn1")(form);
        QCOMPARE(form.Tag(), 1);
        QVERIFY(!form.isVisible());
        clicking("sBitBtn2")(form); // shown again: the result starts at 0
        QCOMPARE(form.Tag(), 0);
        QVERIFY(!form.isVisible());
    }

    // Both exchange commands exist in the main window's map and are enabled.
    void commands_areOfferedInTheMenu()
    {
        CommandMap* map = m_windows->FormVozaziz()->commandMap();
        for (const char* name : {"N3", "N45"}) {
            QAction* action = map->action(QLatin1String(name));
            QVERIFY(action);
            QVERIFY(action->isEnabled());
        }
    }

    void cancelling_changesNothing()
    {
        ScriptedPrompter prompter;
        add(*m_windows->DM(), {"Иванов", "101000", "Москва"});
        int asked = 0;
        // Counts how often a file is asked for; an empty name stands for cancelling the dialog.
        exchange().setFileChooser([&] {
            ++asked;
            return QString();
        });
        exchange().setExampleRunner(clicking("sBitBtn2"));
        // Closing the example window ends the command before any file is asked for.
        m_windows->FormVozaziz()->commandMap()->run(QStringLiteral("N3Click"));
        QCOMPARE(asked, 0); // closed example window: no file dialog
        exchange().setExampleRunner(clicking("sBitBtn1"));
        // Now the file dialog is asked once and cancelled: no message appears, and the one stored
        // recipient stays as it was.
        m_windows->FormVozaziz()->commandMap()->run(QStringLiteral("N3Click"));
        QCOMPARE(asked, 1);
        QVERIFY(prompter.shown().isEmpty());
        // The empty group and note appear as two empty fields at the end.
        QCOMPARE(recipients(m_install->baseFolder()), QStringList{"Иванов|101000|Москва||"});
    }

    void import_fromTheMainWindow()
    {
        ScriptedPrompter prompter;
        exchange().setExampleRunner(clicking("sBitBtn1"));
        exchange().setFileChooser([] { return fixture("recipients.xlsx"); });
        QProgressBar* progress = m_windows->FormVozaziz()->sProgressBar1();
        QList<int> positions;
        // Collects every position the progress bar passes through during the import.
        connect(progress, &QProgressBar::valueChanged, this, [&](int v) { positions << v; });
        m_windows->FormVozaziz()->commandMap()->run(QStringLiteral("N3Click"));
        QVERIFY(prompter.shown().isEmpty());
        // Quotes, the leading zero, semicolons and a two-line note come through as they were in
        // the workbook; the last row has no group or note.
        QCOMPARE(recipients(m_install->baseFolder()),
                 (QStringList{"ООО \"Ромашка\"|012345|г. Москва, ул. Ленина, д. 1|Клиенты|тел. 8 "
                              "(495) 123-45-67",
                              "Иванов Иван Иванович|620000|г. Екатеринбург; ул. Мира, "
                              "5|Партнёры|первая строка\nвторая строка",
                              "Петров; \"Пётр\"|190000|Санкт-Петербург||"}));
        // The bar reaches 3 on the way, and the import resets it to 0 and re-enables the list's
        // controls when it ends.
        QCOMPARE(progress->maximum(), 6);
        QVERIFY(positions.contains(3));
        QCOMPARE(progress->value(), 0);
        QCOMPARE(m_windows->DM()->Klient()->recordCount(), 3);
        QVERIFY(!m_windows->DM()->Klient()->controlsDisabled());
    }

    // The example window and the file dialog are made at the first import, not at start; the
    // first import still opens the dialog in the base folder and reads the file chosen there.
    void import_throughTheOpenDialogMadeOnFirstUse()
    {
        ScriptedPrompter prompter;
        TFormVozaziz& window = *m_windows->FormVozaziz();
        // Neither the file dialog nor the example window exists before the first import.
        QVERIFY(!window.findChild<QFileDialog*>());
        QVERIFY(!window.findChild<TFormPrimerIn*>());
        QFileDialog* asked = nullptr;
        QStringList filters;
        QString folder;
        // Once the example window is answered, the next modal window is the open dialog.
        exchange().setExampleRunner([&](TFormPrimerIn& form) {
            clicking("sBitBtn1")(form);
            // The zero timer fires once the next event loop runs, which is the open dialog's modal
            // loop. Any other modal widget is closed and leaves asked null, so QVERIFY(asked)
            // fails.
            QTimer::singleShot(0, this, [&] {
                QWidget* modal = QApplication::activeModalWidget();
                asked = qobject_cast<QFileDialog*>(modal);
                if (!asked) {
                    if (modal)
                        modal->close();
                    return;
                }
                filters = asked->nameFilters();
                folder = asked->directory().absolutePath();
                asked->selectFile(fixture("recipients.xlsx"));
                static_cast<QDialog*>(asked)->accept(); // as its Open button does
            });
        });
        window.commandMap()->run(QStringLiteral("N3Click"));
        QVERIFY(asked);
        QVERIFY(prompter.shown().isEmpty());
        // The dialog is still alive after the command, as a child of the main window.
        QCOMPARE(asked->parent(), &window);
        QCOMPARE(filters, (QStringList{"*.xls", "*.xlsx", "*.csv", "*.ods"}));
        // The dialog opens in the base folder, which init made the current directory.
        QCOMPARE(folder, QDir(m_install->baseFolder()).absolutePath());
        QCOMPARE(m_windows->DM()->Klient()->recordCount(), 3);
    }

    void import_withASearchTyped_listsOnlyTheRowsThatMatch()
    {
        ScriptedPrompter prompter;
        TFormVozaziz& window = *m_windows->FormVozaziz();
        Cursor& klient = *m_windows->DM()->Klient();
        add(*m_windows->DM(), {"Иванова Анна", "101000", "Москва"});
        add(*m_windows->DM(), {"Сидоров", "630000", "Новосибирск"});
        // Opens the search and types a fragment, which leaves one of the two stored recipients
        // listed.
        window.sBitBtn10Click();
        window.sEditKomu()->setText(QStringLiteral("иван"));
        QCOMPARE(klient.recordCount(), 1);

        exchange().setExampleRunner(clicking("sBitBtn1"));
        exchange().setFileChooser([] { return fixture("recipients.xlsx"); });
        // After the import the search still applies: of the imported rows only the one that
        // matches is listed.
        window.commandMap()->run(QStringLiteral("N3Click"));
        QVERIFY(prompter.shown().isEmpty());
        QStringList listed;
        for (klient.first(); !klient.eof(); klient.next())
            listed << klient.text(QStringLiteral("Name"));
        // Sorted because only the set of listed rows matters, not their order.
        listed.sort();
        QCOMPARE(listed, (QStringList{"Иванов Иван Иванович", "Иванова Анна"}));
    }

    void import_badFile_isReportedAndStoresNothing()
    {
        ScriptedPrompter prompter;
        QTemporaryDir dir;
        const QString broken = dir.filePath("обрезанный.xlsx");
        QFile file(broken);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The first 3000 bytes of a valid workbook make a file that cannot be read.
        file.write(readAll(fixture("recipients.xlsx")).left(3000));
        file.close();
        exchange().setExampleRunner(clicking("sBitBtn1"));
        exchange().setFileChooser([&] { return broken; });
        m_windows->FormVozaziz()->commandMap()->run(QStringLiteral("N3Click"));
        const QStringList errors = prompter.texts(ScriptedPrompter::Kind::Error);
        // Exactly one error is shown, it names the file, nothing is stored, and the progress bar
        // is back at 0.
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().contains(u"обрезанный.xlsx"), qPrintable(errors.first()));
        QCOMPARE(recipients(m_install->baseFolder()), QStringList());
        QCOMPARE(m_windows->FormVozaziz()->sProgressBar1()->value(), 0);
    }

    // A workbook whose reader stores rows ahead and then refuses: the user reads the
    // refusal, and the list holds what it held, on the row it was on.
    void import_refusedAfterRowsWereSent_storesNothing()
    {
        ScriptedPrompter prompter;
        TDM& dm = *m_windows->DM();
        add(dm, {"Иванов", "101000", "Москва"});
        add(dm, {"Петров", "190000", "СПб"});
        Cursor& k = *dm.Klient();
        // Placing the cursor on the last row lets the end of the test check that it stays there.
        k.last();
        const QList<QByteArray> parts = answerParts(newRows(30), 5);
        QTemporaryDir dir;
        // The refusal is encoded by SheetStream and its first eight bytes are dropped, as in the
        // batch tests.
        const QByteArray refusal =
            SheetStream::encodeRefusal(QStringLiteral("лист защищён паролем")).mid(8);
        QFile rest(dir.filePath("rest"));
        QVERIFY(rest.open(QIODevice::WriteOnly));
        rest.write(refusal);
        rest.close();
        // The script first writes three parts, then cats the rest file found next to itself, so
        // the refusal arrives in a later write than the rows.
        IsolatedSheetReader::setProgram(readerScript(dir.path(), parts[0] + parts[1] + parts[2],
                                                     "cat \"$(dirname \"$0\")/rest\""));
        int shown = 0;
        // Keeps the highest position shown, to prove that rows were stored before the refusal.
        connect(m_windows->FormVozaziz()->sProgressBar1(), &QProgressBar::valueChanged, this,
                [&](int v) { shown = std::max(shown, v); });
        exchange().setExampleRunner(clicking("sBitBtn1"));
        exchange().setFileChooser([] { return fixture("recipients.xlsx"); });
        m_windows->FormVozaziz()->commandMap()->run(QStringLiteral("N3Click"));
        // Restored before the checks, so a failing check cannot leave the script in place for
        // later tests.
        IsolatedSheetReader::setProgram(QStringLiteral(SHEET_READER));
        const QStringList errors = prompter.texts(ScriptedPrompter::Kind::Error);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().contains(u"recipients.xlsx") &&
                     errors.first().contains(u"лист защищён паролем"),
                 qPrintable(errors.first()));
        QVERIFY(shown > 0); // rows were stored, and shown, before the refusal
        QCOMPARE(recipients(m_install->baseFolder()),
                 (QStringList{"Иванов|101000|Москва||", "Петров|190000|СПб||"}));
        // The cursor still holds two rows and stays on the row it was on, with its controls
        // enabled.
        QCOMPARE(k.recordCount(), 2);
        QCOMPARE(k.text(QStringLiteral("Name")), QStringLiteral("Петров"));
        QVERIFY(!k.controlsDisabled());
        QCOMPARE(m_windows->FormVozaziz()->sProgressBar1()->value(), 0);
    }

    // Every recipient, hidden ones too, in the list's order; the filter is off afterwards;
    // the workbook opens in the user's program and imports back to the same recipients.
    void export_followsTheSortAndImportsBack()
    {
        ScriptedPrompter prompter;
        TDM& dm = *m_windows->DM();
        add(dm, {"Борисов", "012345", "Тула", "Клиенты", "тел. 1"});
        add(dm, {"Андреев", "", "Москва, ул. Ленина", "", ""});
        add(dm, {"Васильев", "620000", "Екатеринбург", "Партнёры", "многострочное\nпримечание"});
        Cursor& k = *dm.Klient();
        // Sorts the list by the Name2 index, which sets the order the export must follow.
        k.setIndexName(QStringLiteral("Name2"));
        // The search matches only one recipient, so once filtered the list shows a single row.
        dm.setSearchTest([](const RowRef& row) { return row.text("Name") == u"Андреев"; });
        dm.setTag(1);
        k.setFiltered(true);
        QCOMPARE(k.recordCount(), 1);
        const QByteArray templateBefore = readAll(exchange().templatePath());

        // The export runs with the filter on and the list sorted by Name2.
        m_windows->FormVozaziz()->commandMap()->run(QStringLiteral("N45Click"));
        QVERIFY(prompter.shown().isEmpty());
        QCOMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened.first(), exchange().lastExport());
        QVERIFY(m_opened.first().startsWith(m_exports->path()));
        // The expected order follows the Name2 index, not the alphabet, and includes the two rows
        // the filter hid; an empty index or group stays empty.
        const QStringList expected = {
            "Васильев|620000|Екатеринбург|Партнёры|многострочное\nпримечание",
            "Борисов|012345|Тула|Клиенты|тел. 1", "Андреев||Москва, ул. Ленина||"};
        QCOMPARE(exportedRows(m_opened.first()), expected);
        // The export turns the filter off, and all three rows are listed again.
        QVERIFY(!k.filtered());
        QCOMPARE(k.recordCount(), 3);
        QCOMPARE(m_windows->FormVozaziz()->sProgressBar1()->value(), 0);

        // A second export is a new file; the template is never written.
        m_windows->FormVozaziz()->commandMap()->run(QStringLiteral("N45Click"));
        QCOMPARE(m_opened.size(), 2);
        QVERIFY(m_opened[0] != m_opened[1]);
        // The first export still exists after the second, so each export writes its own file.
        QVERIFY(QFile::exists(m_opened[0]));
        QCOMPARE(readAll(exchange().templatePath()), templateBefore);

        // Round trip into an empty address book.
        TestInstall other;
        TDM otherDm;
        otherDm.DataModuleCreate(other.baseFolder());
        SheetData sheet;
        QString error;
        QVERIFY(SpreadsheetReader::read(m_opened.first(), &sheet, &error));
        RecipientImport(*otherDm.Klient()).run(sheet, m_opened.first());
        QStringList back = recipients(other.baseFolder());
        QStringList original = recipients(m_install->baseFolder());
        back.sort();
        original.sort();
        QCOMPARE(back, original);
    }

    void export_withoutRecipients_writesNothing()
    {
        ScriptedPrompter prompter;
        Cursor& k = *m_windows->DM()->Klient();
        // The install holds no recipients. A filter is still set so the test can check that the
        // export turns it off even when nothing is written.
        k.setFilter(QStringLiteral("MetZakaz='True'"));
        k.setFiltered(true);
        m_windows->FormVozaziz()->commandMap()->run(QStringLiteral("N45Click"));
        // With nothing to export, no message is shown, no file is opened and the export folder
        // stays empty.
        QVERIFY(m_opened.isEmpty());
        QVERIFY(prompter.shown().isEmpty());
        QVERIFY(QDir(m_exports->path()).isEmpty());
        QVERIFY(!k.filtered());
    }

    void export_withoutASpreadsheetProgram_namesTheFile()
    {
        ScriptedPrompter prompter;
        add(*m_windows->DM(), {"Иванов", "101000", "Москва"});
        // The opener now reports failure, as when no program can open the workbook.
        m_openerWorks = false;
        m_windows->FormVozaziz()->commandMap()->run(QStringLiteral("N45Click"));
        const QStringList boxes = prompter.texts(ScriptedPrompter::Kind::Information);
        QCOMPARE(boxes.size(), 1);
        // The one information box names the exported file with the platform's native separators.
        QVERIFY2(boxes.first().contains(QDir::toNativeSeparators(exchange().lastExport())),
                 qPrintable(boxes.first()));
    }

    void export_missingTemplate_isReported()
    {
        ScriptedPrompter prompter;
        add(*m_windows->DM(), {"Иванов", "101000", "Москва"});
        // Without the template the export stops with one error naming it, and nothing is written
        // or opened.
        QVERIFY(QFile::remove(exchange().templatePath()));
        m_windows->FormVozaziz()->commandMap()->run(QStringLiteral("N45Click"));
        const QStringList errors = prompter.texts(ScriptedPrompter::Kind::Error);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors.first().contains(u"export.xlsx"), qPrintable(errors.first()));
        QVERIFY(m_opened.isEmpty());
        QVERIFY(QDir(m_exports->path()).isEmpty());
    }

private:
    // ProgramWindows owns the exchange commands, so this reference is valid only between init and
    // cleanup.
    ExchangeCommands& exchange() { return *m_windows->exchange(); }

    std::unique_ptr<TestInstall> m_install;
    std::unique_ptr<ProgramWindows> m_windows;
    std::unique_ptr<QTemporaryDir> m_exports;
    // Files handed to the opener, in the order they were given; cleared in init.
    QStringList m_opened;
    bool m_openerWorks = true;
};

QTEST_MAIN(TestExchangeCommands)
#include "tst_exchangecommands.moc"
