#include "envelopes/envelopebatchexport.h"

#include "data/cursor.h"
#include "data/dataerror.h"
#include "data/tdm.h"
#include "envelopes/envelopelayout.h"
#include "platform/batchcommandline.h"
#include "platform/report/reportpainter.h"
#include "recipients/defaultsender.h"

#include <QDir>
#include <QFontDatabase>
#include <QTextStream>

namespace {

const QString kExport = QStringLiteral("--export-envelopes");
const QString kOutput = QStringLiteral("--output");

struct Options
{
    QString type;
    QString output;
    bool help = false;
};

bool parse(const QStringList& arguments, Options* options, QString* error)
{
    BatchCommandLine commandLine({kExport, kOutput});
    if (!commandLine.parse(arguments, error))
        return false;
    options->type = commandLine.value(kExport);
    options->output = commandLine.value(kOutput);
    options->help = commandLine.helpRequested();
    return true;
}

QString helpText()
{
    return QStringLiteral(
        "Использование: Vozaziz --export-envelopes ТИП --output ФАЙЛ.pdf\n"
        "Запускается из папки программы (system), как это делает Start.\n"
        "Записывает в файл PDF по одному конверту на каждого получателя, отмеченного для\n"
        "конверта, с отправителем по умолчанию (иначе первым). Журнал печати не пополняется.\n"
        "\n"
        "Параметры:\n"
        "  --export-envelopes ТИП  размер конверта: C6, DL, C5 или C4\n"
        "  --output ФАЙЛ.pdf       файл, в который записываются конверты\n"
        "  --help                  показать эту справку\n"
        "\n"
        "Без параметров программа открывает своё окно.\n");
}

// The stencil digits need the "ZIPcode" family; the window registers it at start, a batch
// run does it here.
void registerFonts(const QString& baseFolder)
{
    if (QFontDatabase::families().contains(QStringLiteral("ZIPcode")))
        return;
    for (const char* file : {"zipcode.TTF", "Play-Regular.ttf", "Play-Bold.ttf"})
        QFontDatabase::addApplicationFont(QDir(baseFolder).filePath(QString::fromLatin1(file)));
}

int exportEnvelopes(const Options& options, QTextStream& err)
{
    EnvelopeType type;
    if (!envelopeTypeFromName(options.type, &type)) {
        err << QStringLiteral("Неизвестный тип конверта «%1»: укажите C6, DL, C5 или C4.")
                   .arg(options.type)
            << Qt::endl;
        return EnvelopeBatchExport::UsageError;
    }
    if (options.output.isEmpty()) {
        err << QStringLiteral("Не указан файл для записи: --output ФАЙЛ.pdf") << Qt::endl;
        return EnvelopeBatchExport::UsageError;
    }
    const QString baseFolder = QDir::currentPath();
    TDM tdm;
    tdm.DataModuleCreate(baseFolder);
    Cursor& klient = *tdm.Klient();
    Cursor& myData = *tdm.MyData();
    if (!klient.isOpen() || !myData.isOpen()) {
        err << QStringLiteral("Таблицы получателей и отправителей не открыты: проверьте папку "
                              "«%1».")
                   .arg(QDir::toNativeSeparators(QDir(baseFolder).filePath(QStringLiteral("db"))))
            << Qt::endl;
        return EnvelopeBatchExport::Failed;
    }
    try {
        if (!DefaultSender::moveToDefaultOrFirst(myData)) {
            err << QStringLiteral("В таблице «Мои данные» нет ни одного отправителя.") << Qt::endl;
            return EnvelopeBatchExport::Failed;
        }
        klient.setFilter(QStringLiteral("MetPrint='True' or MetZakaz='True' or MetOpis='True'"));
        klient.setFiltered(true);
        if (klient.recordCount() == 0) {
            err << QStringLiteral("Нет получателей, отмеченных для печати конверта.") << Qt::endl;
            return EnvelopeBatchExport::Failed;
        }
        registerFonts(baseFolder);
        EnvelopeLayout layout(type);
        QString error;
        if (!layout.prepare(EnvelopeChoice(), baseFolder, myData.text(QStringLiteral("logofile")),
                            &error) ||
            !ReportPainter::writePdf(layout.document(klient, myData), options.output, &error)) {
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

bool EnvelopeBatchExport::requested(const QStringList& arguments)
{
    return BatchCommandLine::mentions(
        arguments, {kExport, kOutput, QStringLiteral("--help"), QStringLiteral("-h")});
}

bool EnvelopeBatchExport::requested(int argc, char** argv)
{
    return requested(BatchCommandLine::arguments(argc, argv));
}

int EnvelopeBatchExport::run(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    Options options;
    QString error;
    if (!parse(arguments, &options, &error)) {
        err << error << Qt::endl;
        return UsageError;
    }
    if (options.help) {
        out << helpText();
        out.flush();
        return Success;
    }
    if (options.type.isEmpty()) {
        err << QStringLiteral("Не указан тип конверта: --export-envelopes C6|DL|C5|C4") << Qt::endl;
        return UsageError;
    }
    return exportEnvelopes(options, err);
}
