/*
 * Runs one batch export. It checks the request, opens the tables through TDM, moves the sender
 * cursor to the default sender or the first one, and filters the recipients to the marked rows.
 * Output then goes either through a template renderer or through a fixed EnvelopeLayout, and both
 * write a PDF. Every failure prints a line on err and returns Failed (1) or UsageError (2); only a
 * complete run returns Success.
 */
#include "envelopes/envelopebatchexport.h"

#include "data/cursor.h"
#include "data/dataerror.h"
#include "data/tdm.h"
#include "envelopes/envelopefonts.h"
#include "envelopes/envelopelayout.h"
#include "platform/programfiles.h"
#include "recipients/cursorrowsource.h"
#include "recipients/cursorstreamsource.h"
#include "recipients/defaultsender.h"
#include "report/reportpainter.h"
#include "templates/templaterenderer.h"

#include <QDir>
#include <QFontDatabase>
#include <QTextStream>

namespace {

// The stencil digits need the "ZIPcode" family; the window registers it at start, a batch
// run does it here.
void registerFonts(const QString& baseFolder)
{
    // Skipped when the family is already known, so a window that registered it at start does not
    // register it again.
    if (!QFontDatabase::families().contains(QStringLiteral("ZIPcode")))
        EnvelopeFonts::registerFrom(baseFolder);
}

// A script that names a template means that file: a missing one is an error here.
int exportTemplate(const QString& templatePath, Cursor& klient, Cursor& myData,
                   const QString& output, QTextStream& err)
{
    ReportDocument document;
    QString error;
    const TemplateReader::Result result =
        TemplateRenderer::render(templatePath, klient, myData, &document, &error);
    // A missing template gets its own message with the path in native separators. Other render
    // failures and PDF write failures print the error text filled in by the call that failed.
    if (result == TemplateReader::Result::Missing) {
        err << QStringLiteral("Шаблон «%1» не найден.").arg(QDir::toNativeSeparators(templatePath))
            << Qt::endl;
        return EnvelopeBatchExport::Failed;
    }
    // Short-circuit: writePdf runs only when rendering did not fail.
    if (result == TemplateReader::Result::Failed ||
        !ReportPainter::writePdf(document, output, &error)) {
        err << error << Qt::endl;
        return EnvelopeBatchExport::Failed;
    }
    return EnvelopeBatchExport::Success;
}

int exportEnvelopes(const EnvelopeBatchExport::Request& options, QTextStream& err)
{
    // "FR" is matched case-insensitively, so "fr" selects a template too.
    const bool byTemplate = options.type.compare(QStringLiteral("FR"), Qt::CaseInsensitive) == 0;
    if (byTemplate && options.templateName.isEmpty()) {
        err << QStringLiteral("Не указан шаблон: --template ШАБЛОН.fr3") << Qt::endl;
        return EnvelopeBatchExport::UsageError;
    }
    if (!byTemplate && !options.templateName.isEmpty()) {
        err << QStringLiteral("Шаблон указывается только для типа FR.") << Qt::endl;
        return EnvelopeBatchExport::UsageError;
    }
    // Only a placeholder for FR. Template runs return before the layout that reads it, and fixed
    // types overwrite it.
    EnvelopeType type = EnvelopeType::C4;
    if (!byTemplate && !envelopeTypeFromName(options.type, &type)) {
        err << QStringLiteral("Неизвестный тип конверта «%1»: укажите C6, DL, C5, C4 или FR.")
                   .arg(options.type)
            << Qt::endl;
        return EnvelopeBatchExport::UsageError;
    }
    if (options.output.isEmpty()) {
        err << QStringLiteral("Не указан файл для записи: --output ФАЙЛ.pdf") << Qt::endl;
        return EnvelopeBatchExport::UsageError;
    }
    const QString& baseFolder = options.baseFolder;
    QString refusal;
    // An output path that is claimed by the program's own files is refused before any table is
    // opened.
    if (ProgramFiles(baseFolder).claims(options.output, &refusal)) {
        err << refusal << Qt::endl;
        return EnvelopeBatchExport::Failed;
    }
    TDM tdm;
    // The fixed layouts read each marked recipient from the file as its envelope is laid
    // out, so that a run over any number of them holds one row; a template is laid out
    // over the whole table.
    tdm.Klient()->setRowsStreamed(!byTemplate);
    tdm.DataModuleCreate(baseFolder);
    Cursor& klient = *tdm.Klient();
    Cursor& myData = *tdm.MyData();
    if (!klient.isOpen() || !myData.isOpen()) {
        err << tdm.openFailureLine() << Qt::endl;
        return EnvelopeBatchExport::Failed;
    }
    // DataError thrown from any cursor work below becomes a single error line and Failed.
    try {
        if (!DefaultSender::moveToDefaultOrFirst(myData)) {
            err << QStringLiteral("В таблице «Мои данные» нет ни одного отправителя.") << Qt::endl;
            return EnvelopeBatchExport::Failed;
        }
        // A recipient qualifies by MetPrint, MetZakaz or MetOpis; MetUvedomlenie alone does not
        // select a row.
        klient.setFilter(QStringLiteral("MetPrint='True' or MetZakaz='True' or MetOpis='True'"));
        klient.setFiltered(true);
        CursorStreamSource recipients(klient);
        recipients.first();
        // Eof straight after first() means the filter matched no row.
        if (recipients.eof()) {
            err << QStringLiteral("Нет получателей, отмеченных для печати конверта.") << Qt::endl;
            return EnvelopeBatchExport::Failed;
        }
        // Fonts are registered only once the data checks have passed.
        registerFonts(baseFolder);
        // The template name is resolved against the base folder, not the current folder.
        if (byTemplate)
            return exportTemplate(QDir(baseFolder).filePath(options.templateName), klient, myData,
                                  options.output, err);
        // The default EnvelopeChoice prints both recipient and sender, does not hide the logo and
        // does not shrink text. Its razmer is not read here; the type passed to the layout decides
        // the size.
        EnvelopeLayout layout(type);
        QString error;
        if (!layout.prepare(EnvelopeChoice(), baseFolder, myData.text(QStringLiteral("logofile")),
                            &error)) {
            err << error << Qt::endl;
            return EnvelopeBatchExport::Failed;
        }
        // Printed as is; a script is told which envelopes to look at. The warnings are found
        // while the pages are written, and still come before a failure's message.
        std::optional<FitProblems> problems;
        CursorRowSource sender(myData);
        const bool written = layout.writePdf(recipients, sender, options.output, &error, &problems);
        if (!problems)
            problems = layout.checkFit(recipients, sender);
        // Each warning is prefixed with the layout's caption, so a script can tell which envelope
        // size is meant.
        for (const FitProblem& problem : problems->list())
            err << QStringLiteral("Предупреждение (конверты %1): ").arg(layout.caption())
                << FitProblems::describe(problem) << Qt::endl;
        // Warnings have already been printed, so they come before the failure line.
        if (!written) {
            err << error << Qt::endl;
            return EnvelopeBatchExport::Failed;
        }
    } catch (const DataError& e) {
        err << e.message() << Qt::endl;
        return EnvelopeBatchExport::Failed;
    }
    return EnvelopeBatchExport::Success;
}

} // namespace

int EnvelopeBatchExport::run(const Request& request, QTextStream& err)
{
    // An empty type is rejected before anything is opened or written.
    if (request.type.isEmpty()) {
        err << QStringLiteral("Не указан тип конверта: --export-envelopes C6|DL|C5|C4|FR")
            << Qt::endl;
        return UsageError;
    }
    return exportEnvelopes(request, err);
}
