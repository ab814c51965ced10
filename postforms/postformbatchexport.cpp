#include "postforms/postformbatchexport.h"

#include "data/cursor.h"
#include "data/dataerror.h"
#include "data/tdm.h"
#include "platform/batchcommandline.h"
#include "platform/programfiles.h"
#include "platform/report/reportpainter.h"
#include "postforms/postform.h"
#include "postforms/tformopis.h"
#include "postforms/tformreestr.h"
#include "postforms/tformzakaz.h"
#include "recipients/defaultsender.h"

#include <QDir>
#include <QTextStream>

#include <memory>

namespace {

const QString kExport = QStringLiteral("--export-form");
const QString kOutput = QStringLiteral("--output");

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

int exportForm(PostForm form, const QString& output, QTextStream& err)
{
    const QString baseFolder = QDir::currentPath();
    QString refusal;
    if (ProgramFiles(baseFolder).claims(output, &refusal)) {
        err << refusal << Qt::endl;
        return PostFormBatchExport::Failed;
    }
    TDM tdm;
    tdm.DataModuleCreate(baseFolder);
    Cursor& klient = *tdm.Klient();
    Cursor& myData = *tdm.MyData();
    if (!klient.isOpen() || !myData.isOpen()) {
        err << tdm.openFailureLine() << Qt::endl;
        return PostFormBatchExport::Failed;
    }
    try {
        if (form == PostForm::Notification && !DefaultSender::moveToDefault(myData)) {
            myData.first();
            if (myData.eof()) {
                err << QStringLiteral("В таблице «Мои данные» нет ни одного отправителя.")
                    << Qt::endl;
                return PostFormBatchExport::Failed;
            }
        }
        klient.setFilter(postFormFilter(form));
        klient.setFiltered(true);
        if (klient.recordCount() == 0) {
            err << QStringLiteral("Нет получателей, отмеченных для формы %1.").arg(int(form))
                << Qt::endl;
            return PostFormBatchExport::Failed;
        }
        const std::unique_ptr<PostFormReport> report = makeReport(form);
        const FitProblems problems = report->checkFit(klient, myData);
        for (const FitProblem& problem : problems.list())
            err << QStringLiteral("Предупреждение (форма %1): ").arg(int(form))
                << FitProblems::describe(problem) << Qt::endl;
        QString error;
        if (!ReportPainter::writePdf(report->document(klient, myData), output, &error)) {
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

bool PostFormBatchExport::requested(const QStringList& arguments)
{
    return BatchCommandLine::mentions(arguments, {kExport});
}

bool PostFormBatchExport::requested(int argc, char** argv)
{
    return requested(BatchCommandLine::arguments(argc, argv));
}

QString PostFormBatchExport::helpText()
{
    return QStringLiteral(
        "Использование: Vozaziz --export-form ФОРМА --output ФАЙЛ.pdf\n"
        "Запускается из папки программы (system), как это делает Start.\n"
        "Записывает в файл PDF почтовую форму для всех получателей с её отметкой\n"
        "(поиск не учитывается):\n"
        "  103  реестр заказных отправлений (отметка «Заказное»)\n"
        "  119  бланки уведомления о вручении (отметка «Бланк уведомления»),\n"
        "       с отправителем по умолчанию (иначе первым)\n"
        "  107  бланки описи вложения (отметка «Ценное»)\n"
        "Об именах и адресах, которые не помещаются в свои поля, выводится предупреждение.\n"
        "\n"
        "Параметры:\n"
        "  --export-form ФОРМА  номер формы: 103, 119 или 107\n"
        "  --output ФАЙЛ.pdf    файл, в который записывается форма\n"
        "  --help               показать эту справку\n");
}

int PostFormBatchExport::run(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    BatchCommandLine commandLine({kExport, kOutput});
    QString error;
    if (!commandLine.parse(arguments, &error)) {
        err << error << Qt::endl;
        return UsageError;
    }
    if (commandLine.helpRequested()) {
        out << helpText();
        out.flush();
        return Success;
    }
    PostForm form;
    if (!formFromNumber(commandLine.value(kExport), &form)) {
        err << QStringLiteral("Неизвестная форма «%1»: укажите 103, 119 или 107.")
                   .arg(commandLine.value(kExport))
            << Qt::endl;
        return UsageError;
    }
    const QString output = commandLine.value(kOutput);
    if (output.isEmpty()) {
        err << QStringLiteral("Не указан файл для записи: --output ФАЙЛ.pdf") << Qt::endl;
        return UsageError;
    }
    return exportForm(form, output, err);
}
