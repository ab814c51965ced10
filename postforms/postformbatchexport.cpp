/*
 * Exports one postal form to a PDF without a window. run checks the form number and the output
 * name. exportForm then refuses any output path the program's files claim, opens the tables in a
 * fresh TDM and picks the sender for the notification. It narrows the recipients to the form's
 * mark and has the matching report write the PDF. Fit warnings are printed before any failure
 * message, and every failure ends as one line on err and a non-zero exit code.
 */
#include "postforms/postformbatchexport.h"

#include "data/cursor.h"
#include "data/dataerror.h"
#include "data/tdm.h"
#include "platform/programfiles.h"
#include "postforms/postform.h"
#include "postforms/tformopis.h"
#include "postforms/tformreestr.h"
#include "postforms/tformzakaz.h"
#include "recipients/cursorrowsource.h"
#include "recipients/cursorstreamsource.h"
#include "recipients/defaultsender.h"

#include <QDir>
#include <QTextStream>

#include <memory>

namespace {

// Compares the trimmed text with each form's number: " 107" gives Inventory, while "107a" or an
// empty text gives false and leaves *form untouched.
bool formFromNumber(const QString& number, PostForm* form)
{
    for (PostForm candidate : {PostForm::Register, PostForm::Notification, PostForm::Inventory}) {
        if (number.trimmed() == QString::number(int(candidate))) {
            *form = candidate;
            return true;
        }
    }
    return false;
}

std::unique_ptr<PostFormReport> makeReport(PostForm form)
{
    switch (form) {
    case PostForm::Register:
        return std::make_unique<TFormReestr>();
    case PostForm::Notification:
        return std::make_unique<TFormZakaz>();
    case PostForm::Inventory:
        return std::make_unique<TFormOpis>();
    }
    return nullptr;
}

int exportForm(PostForm form, const QString& output, const QString& baseFolder, QTextStream& err)
{
    QString refusal;
    // Checked before any table is opened, so a refused path fails without reading the data; a true
    // result means refused, with the reason in refusal.
    if (ProgramFiles(baseFolder).claims(output, &refusal)) {
        err << refusal << Qt::endl;
        return PostFormBatchExport::Failed;
    }
    TDM tdm;
    // Each marked recipient is read from the file as its lines are laid out, so that a run
    // over any number of them holds one row.
    tdm.Klient()->setRowsStreamed(true);
    tdm.DataModuleCreate(baseFolder);
    Cursor& klient = *tdm.Klient();
    Cursor& myData = *tdm.MyData();
    if (!klient.isOpen() || !myData.isOpen()) {
        err << tdm.openFailureLine() << Qt::endl;
        return PostFormBatchExport::Failed;
    }
    try {
        // Only the notification prints the sender. With no default sender the first row of MyData
        // is used, and an empty table fails.
        if (form == PostForm::Notification && !DefaultSender::moveToDefault(myData)) {
            myData.first();
            if (myData.eof()) {
                err << QStringLiteral("В таблице «Мои данные» нет ни одного отправителя.")
                    << Qt::endl;
                return PostFormBatchExport::Failed;
            }
        }
        // The TDM is new and setFilter replaces the expression, so the recipients are narrowed by
        // the form's mark alone.
        klient.setFilter(postFormFilter(form));
        klient.setFiltered(true);
        CursorStreamSource recipients(klient);
        recipients.first();
        if (recipients.eof()) {
            err << QStringLiteral("Нет получателей, отмеченных для формы %1.").arg(int(form))
                << Qt::endl;
            return PostFormBatchExport::Failed;
        }
        const std::unique_ptr<PostFormReport> report = makeReport(form);
        // The warnings are found while the pages are written, and still come before a
        // failure's message.
        QString error;
        std::optional<FitProblems> problems;
        CursorRowSource sender(myData);
        const bool written = report->writePdf(recipients, sender, output, &error, &problems);
        // When writePdf leaves problems unset, checkFit reads the recipients again to find the
        // warnings, so they are printed whether or not writing succeeded.
        if (!problems)
            problems = report->checkFit(recipients, sender);
        for (const FitProblem& problem : problems->list())
            err << QStringLiteral("Предупреждение (форма %1): ").arg(int(form))
                << FitProblems::describe(problem) << Qt::endl;
        if (!written) {
            err << error << Qt::endl;
            return PostFormBatchExport::Failed;
        }
    } catch (const DataError& e) {
        err << e.message() << Qt::endl;
        return PostFormBatchExport::Failed;
    }
    return PostFormBatchExport::Success;
}

} // namespace

int PostFormBatchExport::run(const QString& formNumber, const QString& output,
                             const QString& baseFolder, QTextStream& err)
{
    PostForm form;
    // A bad form number is reported before a missing output name. Both are usage errors (2),
    // unlike failures during the export (1).
    if (!formFromNumber(formNumber, &form)) {
        err << QStringLiteral("Неизвестная форма «%1»: укажите 103, 119 или 107.").arg(formNumber)
            << Qt::endl;
        return UsageError;
    }
    if (output.isEmpty()) {
        err << QStringLiteral("Не указан файл для записи: --output ФАЙЛ.pdf") << Qt::endl;
        return UsageError;
    }
    return exportForm(form, output, baseFolder, err);
}
