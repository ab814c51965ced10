#include "exchange/exchangebatch.h"

#include "data/cursor.h"
#include "data/dataerror.h"
#include "data/tdm.h"
#include "exchange/recipientexport.h"
#include "exchange/recipientimport.h"
#include "platform/outputfile.h"
#include "platform/programfiles.h"
#include "platform/spreadsheet/sheetdata.h"
#include "platform/spreadsheet/spreadsheetreader.h"

#include <QDir>
#include <QTextStream>

namespace {

const QString kImport = QStringLiteral("--import");
const QString kExport = QStringLiteral("--export");

struct Options
{
    QString import;
    QString exportTo;
};

// Accepts "--name value" and "--name=value", one of the two commands.
bool parse(const QStringList& arguments, Options* options, QString* error)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        QString argument = arguments[i];
        QString value;
        bool hasValue = false;
        const qsizetype equals = argument.indexOf(QLatin1Char('='));
        if (argument.startsWith(QStringLiteral("--")) && equals > 0) {
            value = argument.mid(equals + 1);
            argument = argument.left(equals);
            hasValue = true;
        }
        if (argument != kImport && argument != kExport) {
            *error = QStringLiteral("Неизвестный параметр «%1».").arg(arguments[i]);
            return false;
        }
        if (!hasValue) {
            if (i + 1 >= arguments.size()) {
                *error = QStringLiteral("После параметра %1 нужно указать файл.").arg(argument);
                return false;
            }
            value = arguments[++i];
        }
        if (value.isEmpty()) {
            *error = QStringLiteral("После параметра %1 нужно указать файл.").arg(argument);
            return false;
        }
        (argument == kImport ? options->import : options->exportTo) = value;
    }
    if (!options->import.isEmpty() && !options->exportTo.isEmpty()) {
        *error = QStringLiteral("Укажите что-то одно: --import или --export.");
        return false;
    }
    return true;
}

bool openTables(TDM& tdm, QTextStream& err)
{
    tdm.DataModuleCreate(QDir::currentPath());
    if (tdm.Klient()->isOpen())
        return true;
    err << tdm.openFailureLine() << Qt::endl;
    return false;
}

int importFile(const QString& fileName, QTextStream& out, QTextStream& err)
{
    SheetData sheet;
    QString error;
    if (!SpreadsheetReader::read(fileName, &sheet, &error)) {
        err << error << Qt::endl;
        return ExchangeBatch::Failed;
    }
    TDM tdm;
    if (!openTables(tdm, err))
        return ExchangeBatch::Failed;
    RecipientImport::Result result;
    try {
        result = RecipientImport(*tdm.Klient()).run(sheet, fileName);
    } catch (const DataError& e) {
        err << e.message() << Qt::endl;
        return ExchangeBatch::Failed;
    }
    out << QStringLiteral("Прочитано строк: %1; добавлено получателей: %2; пропущено: %3.")
               .arg(result.rowsRead)
               .arg(result.added)
               .arg(result.skipped())
        << Qt::endl;
    return ExchangeBatch::Success;
}

int exportFile(const QString& fileName, QTextStream& out, QTextStream& err)
{
    QString error;
    if (!OutputFile::checkTarget(fileName, &error)) {
        err << error << Qt::endl;
        return ExchangeBatch::UsageError;
    }
    // The template, the tables and the program's other files are never replaced.
    if (ProgramFiles(QDir::currentPath()).claims(fileName, &error)) {
        err << error << Qt::endl;
        return ExchangeBatch::Failed;
    }
    const QString templatePath = QDir::current().filePath(QStringLiteral("export.xlsx"));
    TDM tdm;
    if (!openTables(tdm, err))
        return ExchangeBatch::Failed;
    int rows = 0;
    try {
        rows = RecipientExport::run(*tdm.Klient(), templatePath, fileName, {}, &error);
    } catch (const DataError& e) {
        err << e.message() << Qt::endl;
        return ExchangeBatch::Failed;
    }
    if (rows < 0) {
        err << error << Qt::endl;
        return ExchangeBatch::Failed;
    }
    if (rows == 0) {
        err << QStringLiteral("Получателей нет: файл не записан.") << Qt::endl;
        return ExchangeBatch::Failed;
    }
    out << QStringLiteral("Выгружено получателей: %1.").arg(rows) << Qt::endl;
    return ExchangeBatch::Success;
}

} // namespace

bool ExchangeBatch::requested(const QStringList& arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString name = arguments[i].section(QLatin1Char('='), 0, 0);
        if (name == kImport || name == kExport)
            return true;
    }
    return false;
}

bool ExchangeBatch::requested(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return requested(arguments);
}

int ExchangeBatch::run(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    Options options;
    QString error;
    if (!parse(arguments, &options, &error)) {
        err << error << Qt::endl;
        return UsageError;
    }
    if (!options.import.isEmpty())
        return importFile(options.import, out, err);
    return exportFile(options.exportTo, out, err);
}
