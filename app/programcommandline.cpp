/*
 * Parses the command line into one mode and its value, and writes the help and version texts.
 * Three tables describe the options: modes with their values and extra options, value options, and
 * flags. The constructor registers every row with a QCommandLineParser, and the help text is
 * generated from the same rows. parse() lets the parser reject unknown options first, then checks
 * each value and any leftover arguments. It then requires exactly one mode and checks that every
 * other option belongs to it, keeping the first failure as a Russian message in m_error.
 */
#include "app/programcommandline.h"

#include <QCoreApplication>

#include <array>

namespace {

using Mode = ProgramCommandLine::Mode;

// A batch mode: its option, what its value is, which other options it takes, and how the help
// shows it. A new mode is one more row here; the help and the one-mode rule follow from it.
struct ModeOption
{
    Mode mode;
    const char* name;
    const char* valueName; // null for a mode that takes no value
    const char* valueWord; // "нужно указать ..." when the value is missing
    // Names, without dashes, of the other options this mode accepts; parse rejects any option that
    // is set and is neither the mode nor one of these.
    QStringList extras;
    const char* description;
    // Each example is printed under the description as a line starting with «Пример:».
    QStringList examples;
};

// The table is built once, on the first call, and every later call returns the same array; its row
// order sets the order of the help text and of the mode names in error messages.
const std::array<ModeOption, 7>& modeOptions()
{
    static const std::array<ModeOption, 7> options{{
        {Mode::Envelopes,
         "export-envelopes",
         "ТИП",
         "тип конверта",
         {QStringLiteral("output"), QStringLiteral("template")},
         "конверты в файл PDF: по одному на каждого получателя, отмеченного для конверта, с\n"
         "      отправителем по умолчанию (иначе первым). ТИП — размер конверта: C6, DL, C5 или "
         "C4;\n"
         "      FR — по шаблону конверта (--template) из папки программы. Журнал печати не\n"
         "      пополняется.",
         {QStringLiteral("Vozaziz --export-envelopes C5 --output конверты.pdf"),
          QStringLiteral(
              "Vozaziz --export-envelopes FR --template Мой.fr3 --output конверты.pdf")}},
        {Mode::Form,
         "export-form",
         "ФОРМА",
         "номер формы",
         {QStringLiteral("output")},
         "почтовая форма в файл PDF для всех получателей с её отметкой (поиск не\n"
         "      учитывается): 103 — реестр заказных отправлений (отметка «Заказное»);\n"
         "      119 — бланки уведомления о вручении (отметка «Бланк уведомления»), с отправителем\n"
         "      по умолчанию (иначе первым); 107 — бланки описи вложения (отметка «Ценное»).",
         {QStringLiteral("Vozaziz --export-form 103 --output реестр.pdf")}},
        {Mode::Import,
         "import",
         "ФАЙЛ",
         "файл",
         {},
         "добавляет получателей из таблицы (xlsx, xls, ods или csv), как команда «Импорт».",
         {QStringLiteral("Vozaziz --import адреса.xlsx")}},
        {Mode::Export,
         "export",
         "ФАЙЛ.xlsx",
         "файл",
         {},
         "записывает всех получателей в книгу xlsx по шаблону export.xlsx из папки\n"
         "      программы.",
         {QStringLiteral("Vozaziz --export получатели.xlsx")}},
        {Mode::ConvertParadox,
         "convert-paradox",
         "ПАПКА",
         "папку",
         {QStringLiteral("replace")},
         "переносит таблицы прежней программы (формат Paradox: Klient.DB, MyData.DB ...) из\n"
         "      ПАПКИ в папку db: сообщает, сколько записей перенесено из каждой таблицы, и\n"
         "      каждую запись, которую перенести нельзя, с причиной. Если в db уже есть\n"
         "      получатели, нужен --replace; заменённые таблицы остаются в db/paradox-<дата>.\n"
         "      Если marvento.ini называет сервер ([database]), записи переносятся в его пустую\n"
         "      базу одной транзакцией (всё или ничего); --replace там не действует.",
         {QStringLiteral("Vozaziz --convert-paradox /media/старая/db"),
          QStringLiteral("Vozaziz --convert-paradox /media/старая/db --replace")}},
        {Mode::ServerInit,
         "server-init",
         nullptr,
         "",
         {},
         "создаёт таблицы программы в пустой базе сервера PostgreSQL, названной в разделе\n"
         "      [database] файла marvento.ini. База, в которой они уже есть, не изменяется.",
         {QStringLiteral("Vozaziz --server-init")}},
        {Mode::CopyToServer,
         "copy-to-server",
         nullptr,
         "",
         {},
         "копирует таблицы из папки db в базу сервера (раздел [database] файла\n"
         "      marvento.ini) одной транзакцией: переносится всё или ничего. Выводит число\n"
         "      записей каждой таблицы. Файлы в папке db не изменяются; отметки печати\n"
         "      становятся отметками этого рабочего места.",
         {QStringLiteral("Vozaziz --copy-to-server")}},
    }};
    return options;
}

// An option that takes a value but is not a mode; it is accepted only with modes that list it
// among their extras.
struct ValueOption
{
    const char* name;
    const char* valueName;
    const char* valueWord;
    const char* description;
};

const std::array<ValueOption, 2> kValueOptions{{
    {"output", "ФАЙЛ.pdf", "файл", "файл, в который записываются конверты или форма"},
    {"template", "ШАБЛОН.fr3", "шаблон", "шаблон конверта для типа FR, из папки программы"},
}};

// Options without a value, each allowed with the modes that list it among their extras.
struct FlagOption
{
    const char* name;
    const char* description;
};

const std::array<FlagOption, 1> kFlagOptions{{
    {"replace", "для --convert-paradox: заменить таблицы, в которых уже есть получатели"},
}};

// True for the options that take no value: the flags above and the two modes whose valueName is
// null (server-init and copy-to-server). parse skips the value check for these.
bool isFlag(const QString& name)
{
    for (const FlagOption& option : kFlagOptions)
        if (name == QLatin1String(option.name))
            return true;
    for (const ModeOption& option : modeOptions())
        if (!option.valueName && name == QLatin1String(option.name))
            return true;
    return false;
}

const QString kHelp = QStringLiteral("help");
const QString kVersion = QStringLiteral("version");
// Tail appended to most error messages, pointing to the help option.
const QString kSeeHelp = QStringLiteral("список параметров: Vozaziz --help.");

// One-letter names get one dash and longer ones two: h becomes -h, output becomes --output.
QString dashed(const QString& name)
{
    return (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
}

// The option's name as written, without its dashes and "=value".
QString bareName(const QString& argument)
{
    QString name = argument;
    // Strips every leading dash and then drops everything from the first '=' on: --output=x.pdf
    // gives output, and -bogus gives bogus.
    while (name.startsWith(u'-'))
        name.remove(0, 1);
    return name.section(u'=', 0, 0);
}

// The word naming what a mode or value option expects, used in the «нужно указать» message. It is
// empty for flags, for the value-less modes (whose word is empty) and for unknown names.
QString valueWord(const QString& name)
{
    for (const ModeOption& option : modeOptions())
        if (name == QLatin1String(option.name))
            return QString::fromUtf8(option.valueWord);
    for (const ValueOption& option : kValueOptions)
        if (name == QLatin1String(option.name))
            return QString::fromUtf8(option.valueWord);
    return {};
}

// Any name the constructor registered. Modes with values and value options are found through their
// non-empty word; the rest are found through isFlag or by name.
bool isKnownOption(const QString& name)
{
    return !valueWord(name).isEmpty() || isFlag(name) || name == QLatin1String("h") ||
           name == kHelp || name == kVersion;
}

// Two spaces of indent, the text padded to width, then one space; longer text is not cut, so its
// description simply starts later.
QString padded(const QString& text, qsizetype width)
{
    return QStringLiteral("  ") + text.leftJustified(width) + u' ';
}

} // namespace

ProgramCommandLine::ProgramCommandLine()
{
    // "-bogus" is one unknown option, not six letters.
    m_parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // Modes with a value are registered with their value name and the others as plain switches,
    // matching what isFlag reports.
    for (const ModeOption& option : modeOptions())
        m_parser.addOption(option.valueName
                               ? QCommandLineOption(QString::fromLatin1(option.name), {},
                                                    QString::fromUtf8(option.valueName))
                               : QCommandLineOption(QString::fromLatin1(option.name)));
    for (const ValueOption& option : kValueOptions)
        m_parser.addOption(QCommandLineOption(QString::fromLatin1(option.name), {},
                                              QString::fromUtf8(option.valueName)));
    for (const FlagOption& option : kFlagOptions)
        m_parser.addOption(QCommandLineOption(QString::fromLatin1(option.name)));
    // -h and --help are one option; with the single-dash mode above, -h is read as the long name
    // h, which this line registers.
    m_parser.addOption(QCommandLineOption(QStringList{QStringLiteral("h"), kHelp}));
    m_parser.addOption(QCommandLineOption(kVersion));
}

// Stores the message for error() and returns false, so each check can end parse in one statement.
bool ProgramCommandLine::fail(const QString& message)
{
    m_error = message;
    return false;
}

bool ProgramCommandLine::parse(const QStringList& arguments)
{
    // Reset first, so a reused object does not keep the mode of an earlier parse.
    m_mode = Mode::Window;
    // Only the program name, or nothing at all, means the window.
    if (arguments.size() <= 1)
        return true;
    // The parser fails on unknown options and on a value option that is the last argument; an
    // unknown option takes priority in the message.
    if (!m_parser.parse(arguments)) {
        if (!m_parser.unknownOptionNames().isEmpty())
            return fail(unknownOption(arguments));
        const QString missing = missingValue(arguments);
        // Any other parser failure gets the generic message.
        return fail(missing.isEmpty() ? QStringLiteral("Неверная командная строка; ") + kSeeHelp
                                      : missing);
    }
    // Help, then version, win over the value and mode checks below, so --help --import x shows the
    // help.
    if (m_parser.isSet(kHelp)) {
        m_mode = Mode::Help;
        return true;
    }
    if (m_parser.isSet(kVersion)) {
        m_mode = Mode::Version;
        return true;
    }
    for (const QString& name : m_parser.optionNames()) {
        if (isFlag(name))
            continue;
        // "--export-form --output x.pdf": the parser took the next option for the value.
        const QString value = m_parser.value(name);
        // A value that only starts with a dash passes when the rest names no option: -5 as a form
        // number gives bareName 5, which is unknown, so the value is kept.
        if (value.isEmpty() || (value.startsWith(u'-') && isKnownOption(bareName(value))))
            return fail(QStringLiteral("После параметра %1 нужно указать %2.")
                            .arg(dashed(name), valueWord(name)));
    }
    // Anything left without an option, such as a word written after --server-init, is refused, and
    // the first such word is named.
    if (!m_parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("Лишний аргумент «%1»: значение пишется после своего "
                                   "параметра; %2")
                        .arg(m_parser.positionalArguments().constFirst(), kSeeHelp));
    const ModeOption* chosen = nullptr;
    QStringList modeNames;
    // Every mode name is collected for the message below, whether it is set or not.
    for (const ModeOption& option : modeOptions()) {
        const QString name = QString::fromLatin1(option.name);
        modeNames.append(dashed(name));
        if (!m_parser.isSet(name))
            continue;
        // A second mode ends the parse. The message names the two in table order, so --export b
        // --import a reports --import before --export.
        if (chosen)
            return fail(QStringLiteral("Укажите что-то одно: --%1 или --%2.")
                            .arg(QString::fromLatin1(chosen->name), name));
        chosen = &option;
    }
    // Example: a command line with only --output x.pdf names no mode, and the message lists all
    // seven modes.
    if (!chosen)
        return fail(
            QStringLiteral("Не указан режим (%1); %2").arg(modeNames.join(u", "), kSeeHelp));
    for (const QString& name : m_parser.optionNames()) {
        // Example: --import a.xlsx --replace fails here, since only convert-paradox lists replace
        // among its extras.
        if (name != QLatin1String(chosen->name) && !chosen->extras.contains(name))
            return fail(QStringLiteral("Параметр %1 не относится к режиму --%2.")
                            .arg(dashed(name), QString::fromLatin1(chosen->name)));
    }
    m_mode = chosen->mode;
    if (chosen->valueName)
        m_modeValue = m_parser.value(QString::fromLatin1(chosen->name));
    return true;
}

QString ProgramCommandLine::unknownOption(const QStringList& arguments) const
{
    const QString name = m_parser.unknownOptionNames().constFirst();
    QString written = dashed(name);
    // Searches the arguments after the program name for the one that carries the name, so -bogus=3
    // is reported as «-bogus», not «--bogus»; if none matches, the dashed name is used.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i].startsWith(u'-') && bareName(arguments[i]) == name) {
            written = arguments[i].section(u'=', 0, 0);
            break;
        }
    }
    return QStringLiteral("Неизвестный параметр «%1»; %2").arg(written, kSeeHelp);
}

// QCommandLineParser misses a value only when the option is the last argument.
QString ProgramCommandLine::missingValue(const QStringList& arguments) const
{
    // Example: a command line ending in --export-form gives «После параметра --export-form нужно
    // указать номер формы.». A last argument written as --name=value, a plain value, or a name
    // with no word returns empty, leaving the generic message.
    const QString last = arguments.constLast();
    if (!last.startsWith(u'-') || last.contains(u'='))
        return {};
    const QString word = valueWord(bareName(last));
    if (word.isEmpty())
        return {};
    return QStringLiteral("После параметра %1 нужно указать %2.").arg(last, word);
}

QString ProgramCommandLine::helpText()
{
    // 22 is wider than the longest entry, «--template ШАБЛОН.fr3» at 21 characters, so every
    // description starts in the same column.
    constexpr qsizetype width = 22;
    QString text = QStringLiteral(
        "Vozaziz — конверты и почтовые формы.\n"
        "Без параметров программа открывает своё окно. С режимом выполняет одно задание без\n"
        "окна и завершается.\n"
        "\n"
        "Использование: Vozaziz РЕЖИМ ЗНАЧЕНИЕ [ПАРАМЕТРЫ]\n"
        "\n"
        "Режимы (указывается один):\n");
    for (const ModeOption& option : modeOptions()) {
        // A mode's name and value share one line; its description starts on the next line,
        // indented six spaces, and the descriptions' own line breaks repeat that indent.
        text += QStringLiteral("  --") + QString::fromLatin1(option.name) +
                (option.valueName ? u' ' + QString::fromUtf8(option.valueName) : QString()) +
                QStringLiteral("\n      ") + QString::fromUtf8(option.description) + u'\n';
        for (const QString& example : option.examples)
            text += QStringLiteral("      Пример: ") + example + u'\n';
    }
    text += QStringLiteral("\nПараметры:\n");
    for (const ValueOption& option : kValueOptions)
        text += padded(QStringLiteral("--%1 %2").arg(QString::fromLatin1(option.name),
                                                     QString::fromUtf8(option.valueName)),
                       width) +
                QString::fromUtf8(option.description) + u'\n';
    for (const FlagOption& option : kFlagOptions)
        text += padded(QStringLiteral("--%1").arg(QString::fromLatin1(option.name)), width) +
                QString::fromUtf8(option.description) + u'\n';
    text += padded(QStringLiteral("-h, --help"), width) + QStringLiteral("показать эту справку\n");
    text += padded(QStringLiteral("--version"), width) + QStringLiteral("показать версию\n");
    text += QStringLiteral(
        "\n"
        "Таблицы берутся из папки программы (system, в ней папка db), как их находит Start,\n"
        "откуда бы программа ни была вызвана; если рядом с программой таблиц нет — из текущей\n"
        "папки. Если в разделе [database] файла marvento.ini этой папки указан сервер\n"
        "(engine=postgresql), таблицы берутся с него. Имена файлов без полного пути считаются\n"
        "от текущей папки. Об именах и адресах, которые не помещаются в свои поля, выводится\n"
        "предупреждение.\n"
        "\n"
        "Коды завершения:\n"
        "  0  готово\n"
        "  1  не удалось (сообщение объясняет почему)\n"
        "  2  неверная командная строка\n");
    return text;
}

QString ProgramCommandLine::versionText()
{
    // The version macro must expand to a string literal, as QStringLiteral accepts nothing else.
    return QStringLiteral("Vozaziz (Marvento) %1\n").arg(QStringLiteral(MARVENTO_VERSION));
}

// Converts argv with the local 8-bit encoding; main calls this before any application object
// exists, when QCoreApplication::arguments() cannot yet be used.
QStringList ProgramCommandLine::arguments(int argc, char** argv)
{
    QStringList result;
    for (int i = 0; i < argc; ++i)
        result.append(QString::fromLocal8Bit(argv[i]));
    return result;
}
