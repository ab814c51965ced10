#include "exchange/exchangebatch.h"

#include "data/cursor.h"
#include "data/dataerror.h"
#include "data/tdm.h"
#include "exchange/recipientexport.h"
#include "exchange/recipientimport.h"
#include "platform/outputfile.h"
#include "platform/programfiles.h"
#include "spreadsheet/sheetdata.h"
#include "spreadsheet/spreadsheetreader.h"

#include <QDir>
#include <QTextStream>

namespace {

bool openTables(TDM& tdm, const QString& baseFolder, QTextStream& err)
{
    tdm.DataModuleCreate(baseFolder);
    if (tdm.Klient()->isOpen())
        return true;
    err << tdm.openFailureLine() << Qt::endl;
    return false;
}

} // namespace

int ExchangeBatch::importFile(const QString& fileName, const QString& baseFolder, QTextStream& out,
                              QTextStream& err)
{
    SheetData sheet;
    QString error;
    if (!SpreadsheetReader::read(fileName, &sheet, &error)) {
        err << error << Qt::endl;
        return Failed;
    }
    TDM tdm;
    if (!openTables(tdm, baseFolder, err))
        return Failed;
    RecipientImport::Result result;
    try {
        result = RecipientImport(*tdm.Klient()).run(sheet, fileName);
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
    if (rows == 0) {
        err << QStringLiteral("Получателей нет: файл не записан.") << Qt::endl;
        return Failed;
    }
    out << QStringLiteral("Выгружено получателей: %1.").arg(rows) << Qt::endl;
    return Success;
}
