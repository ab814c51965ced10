/*
 * Runs the main window's import ("N3Click") and export ("N45Click") commands on the Klient table,
 * with a progress bar and a wait cursor. The example form, the open dialog and the file chooser
 * are built or used on demand, and tests may swap in the example runner and the file chooser.
 * Import stores rows while the reader program is still reading, freezes the bound controls from
 * the first rows on, and lets the window repaint at most every 50 ms. Export writes every row into
 * a dated file in the export folder and then tries to open it, remembering its path in
 * m_lastExport.
 */
#include "exchange/exchangecommands.h"

#include "data/cursor.h"
#include "data/dataerror.h"
#include "data/tdm.h"
#include "exchange/recipientexport.h"
#include "exchange/recipientimport.h"
#include "exchange/tformprimerin.h"
#include "platform/fileopener.h"
#include "platform/guardedcommand.h"
#include "platform/prompter.h"
#include "recipients/controlssuspension.h"
#include "spreadsheet/sheetdata.h"
#include "spreadsheet/spreadsheetreader.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QProgressBar>
#include <QStandardPaths>

#include <optional>

namespace {

// Puts the progress bar back to 0 and the cursor back to normal on every way out.
class ProgressScope
{
public:
    explicit ProgressScope(QProgressBar* bar) : m_bar(bar)
    {
        // Set on entry and undone in the destructor, so an exception thrown through runGuarded
        // still restores the cursor and resets the bar.
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~ProgressScope()
    {
        QApplication::restoreOverrideCursor();
        if (m_bar) {
            m_bar->setValue(0);
            m_bar->repaint();
        }
    }

private:
    QProgressBar* m_bar;
};

} // namespace

ExchangeCommands::ExchangeCommands(TDM* dm, QWidget* window, QProgressBar* progress,
                                   const QString& baseFolder, QObject* parent)
    : QObject(parent), m_dm(dm), m_window(window), m_progress(progress), m_baseFolder(baseFolder)
{}

ExchangeCommands::~ExchangeCommands() = default;

TFormPrimerIn* ExchangeCommands::FormPrimerIn()
{
    // Drawing its picture takes a noticeable part of the start.
    if (!m_primerIn)
        m_primerIn = new TFormPrimerIn(m_window);
    return m_primerIn;
}

QFileDialog* ExchangeCommands::openDialog()
{
    // A file dialog takes as long to build as much of the main window.
    if (m_openDialog)
        return m_openDialog;
    // Kept for reuse, so it still shows the last folder the user browsed on the next import.
    m_openDialog = new QFileDialog(m_window);
    m_openDialog->setObjectName(QStringLiteral("OpenDialog1"));
    m_openDialog->setDirectory(m_baseFolder);
    // Each pattern is shown as it is; .ods is read as well.
    m_openDialog->setNameFilters({QStringLiteral("*.xls"), QStringLiteral("*.xlsx"),
                                  QStringLiteral("*.csv"), QStringLiteral("*.ods")});
    m_openDialog->setFileMode(QFileDialog::ExistingFile);
    m_openDialog->setAcceptMode(QFileDialog::AcceptOpen);
    return m_openDialog;
}

void ExchangeCommands::setExampleRunner(std::function<void(TFormPrimerIn&)> runner)
{
    m_exampleRunner = std::move(runner);
}

void ExchangeCommands::setFileChooser(std::function<QString()> chooser)
{
    m_fileChooser = std::move(chooser);
}

QString ExchangeCommands::templatePath() const
{
    return QDir(m_baseFolder).filePath(QStringLiteral("export.xlsx"));
}

QString ExchangeCommands::exportFolder() const
{
    // An explicitly set folder wins; otherwise the Documents folder, or the home folder when the
    // platform reports none.
    if (!m_exportFolder.isEmpty())
        return m_exportFolder;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? QDir::homePath() : documents;
}

QString ExchangeCommands::chooseImportFile()
{
    // A set chooser replaces the dialog entirely; an empty result cancels the import.
    if (m_fileChooser)
        return m_fileChooser();
    QFileDialog* dialog = openDialog();
    if (dialog->exec() != QDialog::Accepted)
        return {};
    const QStringList files = dialog->selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

void ExchangeCommands::keepResponsive()
{
    // The window is repainted while the walk runs; what the user types waits.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void ExchangeCommands::N3Click()
{
    TFormPrimerIn* example = FormPrimerIn();
    if (m_exampleRunner)
        m_exampleRunner(*example);
    else
        example->exec();
    // A tag of 0 from the example form means the user did not go on.
    if (example->Tag() == 0)
        return;
    const QString fileName = chooseImportFile();
    if (fileName.isEmpty())
        return;
    importFile(fileName);
}

void ExchangeCommands::importFile(const QString& fileName)
{
    runGuarded(m_window, [&] {
        Cursor& klient = *m_dm->Klient();
        // The thrown DataError ends the command inside runGuarded before the cursor or bar is
        // touched.
        if (!klient.isOpen())
            throw DataError(QStringLiteral("Таблица получателей закрыта: импорт невозможен"));
        ProgressScope progressScope(m_progress);
        // Declared before the import so that it is destroyed after it, keeping the controls frozen
        // until the import object is gone; it is created only once rows arrive.
        std::optional<ControlsSuspension> frozen;
        RecipientImport adding(klient);
        // The rows are stored as the reader program sends them; the bar follows the rows
        // known so far.
        adding.setRows([&](int lastRow, bool starting) {
            if (!frozen)
                frozen.emplace(klient);
            if (m_progress) {
                // A maximum of at least 1 keeps the bar out of Qt's busy mode, which a 0 to 0
                // range would turn on.
                m_progress->setMaximum(std::max(1, lastRow));
                if (starting)
                    m_progress->setValue(0);
            }
        });
        QElapsedTimer sinceRepaint;
        sinceRepaint.start();
        adding.setProgress([&](int inserted) {
            if (m_progress)
                m_progress->setValue(std::min(inserted, m_progress->maximum()));
            // Processing events on every row would slow the import, so it happens at most every 50
            // ms.
            if (sinceRepaint.elapsed() >= 50) {
                keepResponsive();
                sinceRepaint.restart();
            }
        });
        SheetData sheet;
        QString error;
        if (!SpreadsheetReader::read(
                fileName, &sheet, &error, {}, [this] { keepResponsive(); }, &adding)) {
            // Lets the import deal with the rows it stored before the read failed, then reports
            // the reader's error.
            adding.abandon();
            throw DataError(error);
        }
        adding.finish(sheet, fileName);
    });
}

void ExchangeCommands::N45Click()
{
    // Cleared first so that a failed or empty export leaves no earlier path behind.
    m_lastExport.clear();
    QString written;
    runGuarded(m_window, [&] {
        Cursor& klient = *m_dm->Klient();
        if (!klient.isOpen())
            throw DataError(QStringLiteral("Таблица получателей закрыта: экспорт невозможен"));
        ProgressScope progressScope(m_progress);
        ControlsSuspension frozen(klient);
        klient.setFiltered(false); // stays off afterwards
        // Counted after the filter is turned off, so every recipient is exported.
        const int count = klient.recordCount();
        // With no rows, written stays empty and the command ends without a file or a message.
        if (count == 0)
            return;
        if (m_progress) {
            m_progress->setMaximum(count);
            m_progress->setValue(klient.recNo() + 1);
        }
        const QString folder = exportFolder();
        // Creates the folder, and any missing parents, when it does not exist yet.
        QDir().mkpath(folder);
        const QString output = RecipientExport::newFileName(folder, QDate::currentDate());
        QElapsedTimer sinceRepaint;
        sinceRepaint.start();
        QString error;
        const int rows = RecipientExport::run(
            klient, templatePath(), output,
            [&](int row) {
                // Repaints at most every 50 ms and never sets a value above the maximum.
                if (m_progress && sinceRepaint.elapsed() >= 50) {
                    m_progress->setValue(std::min(row, m_progress->maximum()));
                    m_progress->repaint();
                    sinceRepaint.restart();
                }
            },
            &error);
        if (rows < 0)
            throw DataError(error);
        // Set only after a successful run, so the code below runs only for a written file.
        written = output;
    });
    if (written.isEmpty())
        return;
    m_lastExport = written;
    // When no program opens the file, the user is told its path instead.
    if (!FileOpener::open(written))
        Prompter::instance().information(
            m_window, QStringLiteral("Получатели выгружены в файл «%1». Программа для просмотра "
                                     "таблиц не найдена: откройте этот файл в своей программе "
                                     "для работы с таблицами.")
                          .arg(QDir::toNativeSeparators(written)));
}
