/*
 * Runs the recipient import and export without a window and turns each outcome into an exit code
 * and lines on the given streams. Import reads the spreadsheet through ImportWhileReading, which
 * opens the tables only when the first rows arrive and stores rows as they come. After reading,
 * importFile asks for the import again, so the tables also open for a sheet that sent no rows, and
 * then finishes it. Export checks the target and refuses any file the program itself uses before
 * it opens the tables and writes the workbook from export.xlsx.
 */
#include "exchange/exchangebatch.h"

#include "data/cursor.h"
#include "data/dataerror.h"
#include "data/tdm.h"
#include "exchange/recipientexport.h"
#include "exchange/recipientimport.h"
#include "platform/outputfile.h"
#include "platform/programfiles.h"
#include "spreadsheet/sheetdata.h"
#include "spreadsheet/sheetfeed.h"
#include "spreadsheet/spreadsheetreader.h"

#include <QDir>
#include <QTextStream>

#include <optional>

namespace {

bool openTables(TDM& tdm, const QString& baseFolder, QTextStream& err)
{
    // Opening is judged by the Klient table alone; the failure text comes from the data module.
    tdm.DataModuleCreate(baseFolder);
    if (tdm.Klient()->isOpen())
        return true;
    err << tdm.openFailureLine() << Qt::endl;
    return false;
}

// Opens the tables when the reader program sends its first rows and stores the rows from
// then on, while it reads the rest; a file that cannot be read opens nothing.
class ImportWhileReading : public SheetFeed
{
public:
    ImportWhileReading(TDM& tdm, const QString& baseFolder) : m_tdm(tdm), m_baseFolder(baseFolder)
    {}

    // The import into the opened tables; null when they do not open.
    RecipientImport* opened()
    {
        // Tries to open only once: after a failed open, every later call returns null without
        // trying again.
        if (!m_opened) {
            m_opened = true;
            m_tdm.DataModuleCreate(m_baseFolder);
            if (m_tdm.Klient()->isOpen())
                m_import.emplace(*m_tdm.Klient());
        }
        return m_import ? &*m_import : nullptr;
    }
    void abandon()
    {
        // Only an import that was started has anything to abandon; before the first rows this does
        // nothing.
        if (m_import)
            m_import->abandon();
    }

    void rowsSettled(const SheetData& sheet, int row) override
    {
        // Rows arriving while the tables cannot be opened are dropped here; importFile then
        // reports the failure.
        if (RecipientImport* rows = opened())
            rows->rowsSettled(sheet, row);
    }
    void rowsUnsettled() override
    {
        if (m_import)
            m_import->rowsUnsettled();
    }

private:
    TDM& m_tdm;
    const QString m_baseFolder;
    bool m_opened = false;
    std::optional<RecipientImport> m_import;
};

} // namespace

int ExchangeBatch::importFile(const QString& fileName, const QString& baseFolder, QTextStream& out,
                              QTextStream& err)
{
    TDM tdm;
    ImportWhileReading feed(tdm, baseFolder);
    SheetData sheet;
    QString error;
    // The feed receives rows during the read, so by the time read returns the rows may already be
    // stored.
    if (!SpreadsheetReader::read(fileName, &sheet, &error, {}, {}, &feed)) {
        feed.abandon();
        err << error << Qt::endl;
        return Failed;
    }
    // Opens the tables now if no rows were sent during reading.
    RecipientImport* rows = feed.opened();
    if (!rows) {
        err << tdm.openFailureLine() << Qt::endl;
        return Failed;
    }
    RecipientImport::Result result;
    try {
        // Storage errors thrown while finishing become one error line and exit code 1.
        result = rows->finish(sheet, fileName);
    } catch (const DataError& e) {
        err << e.message() << Qt::endl;
        return Failed;
    }
    out << QStringLiteral("Прочитано строк: %1; добавлено получателей: %2; пропущено: %3.")
               .arg(result.rowsRead)
               .arg(result.added)
               .arg(result.skipped())
        << Qt::endl;
    return Success;
}

int ExchangeBatch::exportFile(const QString& fileName, const QString& baseFolder, QTextStream& out,
                              QTextStream& err)
{
    QString error;
    // A target that cannot be written is a usage problem, exit code 2, and is checked before any
    // table is opened.
    if (!OutputFile::checkTarget(fileName, &error)) {
        err << error << Qt::endl;
        return UsageError;
    }
    // The template, the tables and the program's other files are never replaced.
    if (ProgramFiles(baseFolder).claims(fileName, &error)) {
        err << error << Qt::endl;
        return Failed;
    }
    const QString templatePath = QDir(baseFolder).filePath(QStringLiteral("export.xlsx"));
    TDM tdm;
    if (!openTables(tdm, baseFolder, err))
        return Failed;
    int rows = 0;
    try {
        rows = RecipientExport::run(*tdm.Klient(), templatePath, fileName, {}, &error);
    } catch (const DataError& e) {
        err << e.message() << Qt::endl;
        return Failed;
    }
    if (rows < 0) {
        err << error << Qt::endl;
        return Failed;
    }
    // An empty table writes no file and still counts as a failure, exit code 1.
    if (rows == 0) {
        err << QStringLiteral("Получателей нет: файл не записан.") << Qt::endl;
        return Failed;
    }
    out << QStringLiteral("Выгружено получателей: %1.").arg(rows) << Qt::endl;
    return Success;
}
