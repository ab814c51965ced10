#include "envelopes/envelopebatchexport.h"

#include "data/cursor.h"
#include "data/dataerror.h"
#include "data/tdm.h"
#include "envelopes/envelopelayout.h"
#include "recipients/defaultsender.h"

#include <QDir>
#include <QFontDatabase>
#include <QTextStream>

namespace {

const QString kExport = QStringLiteral("--export-envelopes");
const QString kOutput = QStringLiteral("--output");
const QString kHelp = QStringLiteral("--help");

struct Options
{
    QString type;
    QString output;
    bool help = false;
};

// Accepts "--name value" and "--name=value"; false with a message on anything else.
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
        if (argument == kHelp || argument == QStringLiteral("-h")) {
            options->help = true;
            continue;
        }
        if (argument != kExport && argument != kOutput) {
            *error = QStringLiteral("Неизвестный параметр «%1»; список параметров: --help.")
                         .arg(arguments[i]);
            return false;
        }
        if (!hasValue) {
            if (i + 1 >= arguments.size()) {
                *error = QStringLiteral("После параметра %1 нужно указать значение.").arg(argument);
                return false;
            }
            value = arguments[++i];
        }
        (argument == kExport ? options->type : options->output) = value;
    }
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
            !layout.writePdf(klient, myData, options.output, &error)) {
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
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString name = arguments[i].section(QLatin1Char('='), 0, 0);
        if (name == kExport || name == kOutput || name == kHelp || name == QStringLiteral("-h"))
            return true;
    }
    return false;
}

bool EnvelopeBatchExport::requested(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return requested(arguments);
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
