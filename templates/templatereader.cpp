/*
 * Parses the JSON template format into a ReportTemplate, with bounds on size, counts and values,
 * and stops at the first problem with a message in Russian. ObjectReader wraps each JSON object
 * together with a place name and an error string. The page, font, picture and element readers
 * build nested readers and pass any failure up to their parent. read checks the format marker and
 * version, then the page, band and elements in that order. load first fetches the file's bytes
 * under a size limit and wraps any message with the file's absolute path.
 */
#include "templates/templatereader.h"

#include "platform/regularfile.h"
#include "templates/reporttemplate.h"
#include "templates/templatenames.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPageSize>

#include <cmath>

namespace {

// Bounds any length in mm; element positions also accept negative values down to -kMaxMm.
constexpr double kMaxMm = 2000;        // two metres: beyond any paper a printer takes
constexpr int kMaxElements = 5000;     // far beyond any envelope or label
constexpr qsizetype kMaxText = 100000; // characters of one text
// Limits each side of an embedded picture; the limit is checked from the image header before any
// pixels are decoded.
constexpr int kMaxPictureSide = 10000; // pixels
constexpr const char* kFormatName = "marvento-template";

// Reads one JSON object, remembering where it is ("элемент 3 «Name»") for the messages.
class ObjectReader
{
public:
    ObjectReader(const QJsonObject& object, QString place, QString* error)
        : m_object(object), m_place(std::move(place)), m_error(error)
    {}

    bool ok() const { return m_ok; }
    const QJsonObject& object() const { return m_object; }

    // A missing key gives the fallback and fails only when the key is required. A present value
    // must be a finite JSON number within [min, max], inclusive; for example, a width of 2000.5
    // against kMaxMm fails. Every failure still returns the fallback, so the caller can carry on
    // reading.
    double number(const char* key, double min, double max, double fallback, bool required = false)
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (value.isUndefined()) {
            if (required)
                fail(QStringLiteral("нет обязательного поля «%1»").arg(QLatin1String(key)));
            return fallback;
        }
        if (!value.isDouble()) {
            fail(QStringLiteral("поле «%1» должно быть числом").arg(QLatin1String(key)));
            return fallback;
        }
        const double result = value.toDouble();
        if (!std::isfinite(result) || result < min || result > max) {
            fail(QStringLiteral("значение %1 поля «%2» вне допустимых пределов (%3 … %4)")
                     .arg(result)
                     .arg(QLatin1String(key))
                     .arg(min)
                     .arg(max));
            return fallback;
        }
        return result;
    }

    // A missing key gives the fallback; anything other than a JSON boolean, including 0 or "true",
    // fails.
    bool boolean(const char* key, bool fallback)
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (value.isUndefined())
            return fallback;
        if (!value.isBool()) {
            fail(QStringLiteral("поле «%1» должно быть true или false").arg(QLatin1String(key)));
            return fallback;
        }
        return value.toBool();
    }

    // Length is counted in QString units. A string longer than maxLength fails and yields the
    // fallback rather than being cut.
    QString string(const char* key, const QString& fallback, qsizetype maxLength = kMaxText)
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (value.isUndefined())
            return fallback;
        if (!value.isString()) {
            fail(QStringLiteral("поле «%1» должно быть строкой").arg(QLatin1String(key)));
            return fallback;
        }
        QString result = value.toString();
        if (result.size() > maxLength) {
            fail(QStringLiteral("поле «%1» длиннее %2 знаков")
                     .arg(QLatin1String(key))
                     .arg(maxLength));
            return fallback;
        }
        return result;
    }

    // An absent or empty string gives the fallback, and "none" gives an invalid colour only where
    // allowed. Anything else must parse as a colour and start with '#', so a colour name that
    // QColor would accept still fails.
    QColor color(const char* key, const QColor& fallback, bool noneAllowed)
    {
        const QString text = string(key, QString(), 64);
        if (text.isEmpty())
            return fallback;
        if (noneAllowed && text == QLatin1String("none"))
            return QColor();
        const QColor result = QColor::fromString(text);
        if (!result.isValid() || !text.startsWith(QLatin1Char('#'))) {
            fail(QStringLiteral("поле «%1»: «%2» не является цветом вида #RRGGBB")
                     .arg(QLatin1String(key), text));
            return fallback;
        }
        return result;
    }

    // An absent optional key gives an empty object, and every read from it then falls back to its
    // default. An absent required key, or a present value that is not an object, fails and also
    // gives an empty object.
    QJsonObject child(const char* key, bool required)
    {
        const QJsonValue value = m_object.value(QLatin1String(key));
        if (value.isUndefined() && !required)
            return QJsonObject();
        if (!value.isObject()) {
            fail(QStringLiteral("поле «%1» должно быть объектом").arg(QLatin1String(key)));
            return QJsonObject();
        }
        return value.toObject();
    }

    // The place is prefixed only when it is non-empty, so the root reader's messages stand alone.
    void fail(const QString& problem)
    {
        if (!m_ok)
            return; // the first problem is the one reported
        m_ok = false;
        *m_error = m_place.isEmpty() ? problem : m_place + QStringLiteral(": ") + problem;
    }

    const QString& place() const { return m_place; }

private:
    QJsonObject m_object;
    QString m_place;
    QString* m_error;
    bool m_ok = true;
};

bool readPage(ObjectReader& root, TemplatePage* page)
{
    const QJsonObject pageObject = root.child("page", true);
    if (!root.ok())
        return false;
    QString error;
    // The page has its own reader and error string, so its messages carry its place. That string
    // is copied to the root only on failure, and the root has no place of its own to add.
    ObjectReader r(pageObject, QStringLiteral("страница"), &error);
    page->paper = r.string("paper", QStringLiteral("A4"), 32);
    const QString orientation = r.string("orientation", QStringLiteral("portrait"), 32);
    if (orientation != QLatin1String("portrait") && orientation != QLatin1String("landscape"))
        r.fail(
            QStringLiteral("ориентация «%1» неизвестна (portrait или landscape)").arg(orientation));
    page->landscape = orientation == QLatin1String("landscape");
    // An unknown paper name maps to Custom, so it fails here and the page is then read as custom.
    // The paper message, being the first, is the one reported.
    const QPageSize::PageSizeId id = TemplateNames::paperId(page->paper);
    if (id == QPageSize::Custom && page->paper != QLatin1String("custom"))
        r.fail(QStringLiteral("формат бумаги «%1» неизвестен").arg(page->paper));
    // Custom paper needs both width and height, each from 10 to 2000 mm.
    if (id == QPageSize::Custom) {
        page->size = QSizeF(r.number("width", 10, kMaxMm, 210, true),
                            r.number("height", 10, kMaxMm, 297, true));
    } else {
        // Named paper takes its size from QPageSize in mm and swaps it for landscape; any width or
        // height in the file is not read.
        page->size = QPageSize(id).size(QPageSize::Millimeter);
        if (page->landscape)
            page->size.transpose();
    }
    // Margins are optional: without the object every side is 10 mm, and each side given must lie
    // within 0 to 2000 mm.
    const QJsonObject marginsObject = r.child("margins", false);
    if (r.ok()) {
        QString marginError;
        ObjectReader m(marginsObject, QStringLiteral("поля страницы"), &marginError);
        page->margins =
            QMarginsF(m.number("left", 0, kMaxMm, 10), m.number("top", 0, kMaxMm, 10),
                      m.number("right", 0, kMaxMm, 10), m.number("bottom", 0, kMaxMm, 10));
        if (!m.ok())
            r.fail(marginError);
    }
    // At least 1 mm must remain across and down. For example, on A4 portrait left plus right may
    // be at most 209 mm, so margins of 105 and 105 fail.
    if (r.ok() && (page->margins.left() + page->margins.right() > page->size.width() - 1 ||
                   page->margins.top() + page->margins.bottom() > page->size.height() - 1))
        r.fail(QStringLiteral("поля не оставляют места для печати"));
    if (!r.ok())
        root.fail(error);
    return r.ok();
}

ReportFont readFont(ObjectReader& r)
{
    ReportFont font;
    const QJsonObject object = r.child("font", false);
    // No font object, or an empty one, keeps the ReportFont defaults untouched.
    if (!r.ok() || object.isEmpty())
        return font;
    QString error;
    ObjectReader f(object, QStringLiteral("шрифт"), &error);
    font.family = f.string("family", font.family, 200);
    // The family falls back to the default one when absent, but a family that is given and is
    // blank after trimming fails.
    if (font.family.trimmed().isEmpty())
        f.fail(QStringLiteral("не указано имя шрифта"));
    font.points = f.number("size", 1, 400, font.points);
    // The style flags fall back to false, not to the values the ReportFont started with.
    font.bold = f.boolean("bold", false);
    font.italic = f.boolean("italic", false);
    font.underline = f.boolean("underline", false);
    if (!f.ok())
        r.fail(error);
    return font;
}

QImage readPicture(ObjectReader& r, const QString& base64)
{
    // With AbortOnBase64DecodingErrors, bad input decodes to empty bytes. That counts as damage
    // only when the text itself was not empty.
    const QByteArray bytes =
        QByteArray::fromBase64(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (bytes.isEmpty() && !base64.isEmpty()) {
        r.fail(QStringLiteral("встроенный рисунок повреждён (неверная кодировка base64)"));
        return QImage();
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // Only PNG is accepted. size() reads just the header, so an oversized or unreadable image is
    // refused before read() allocates its pixels.
    QImageReader reader(&buffer, "PNG");
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxPictureSide || size.height() > kMaxPictureSide) {
        r.fail(QStringLiteral("встроенный рисунок повреждён или слишком велик"));
        return QImage();
    }
    QImage picture = reader.read();
    if (picture.isNull())
        r.fail(QStringLiteral("встроенный рисунок не удаётся прочитать: %1")
                   .arg(reader.errorString()));
    return picture;
}

bool readElement(const QJsonValue& value, int number, TemplateElement* e, QString* error)
{
    if (!value.isObject()) {
        *error = QStringLiteral("элемент %1: должен быть объектом").arg(number);
        return false;
    }
    const QJsonObject object = value.toObject();
    // This lenient read of the name, cut to 100 characters, only labels the messages; the strict
    // read of "name" comes later.
    const QString name = object.value(QStringLiteral("name")).toString().left(100);
    ObjectReader r(object,
                   name.isEmpty() ? QStringLiteral("элемент %1").arg(number)
                                  : QStringLiteral("элемент %1 «%2»").arg(number).arg(name),
                   error);
    // type is read first and must be a known word. Every field after it is read whatever the kind,
    // so a bad value in an unused field still rejects the element.
    const QString type = r.string("type", QString(), 32);
    if (!r.ok())
        return false;
    if (type.isEmpty()) {
        r.fail(QStringLiteral("не указан вид элемента (type)"));
        return false;
    }
    if (!TemplateNames::kindFromName(type, &e->kind)) {
        r.fail(QStringLiteral("неизвестный вид элемента «%1»").arg(type));
        return false;
    }
    e->name = r.string("name", QString(), 100);
    // All four values are required. x and y may run from -2000 to 2000 mm, and width and height
    // from 0 to 2000 mm, so zero-size boxes such as straight lines pass.
    e->rect =
        QRectF(r.number("x", -kMaxMm, kMaxMm, 0, true), r.number("y", -kMaxMm, kMaxMm, 0, true),
               r.number("width", 0, kMaxMm, 0, true), r.number("height", 0, kMaxMm, 0, true));
    e->text = r.string("text", QString());
    e->font = readFont(r);
    e->color = r.color("color", Qt::black, false);
    const QString align = r.string("align", QStringLiteral("left"), 32);
    if (!TemplateNames::alignmentFromName(align, &e->alignment))
        r.fail(QStringLiteral("выравнивание «%1» неизвестно (left, center, right)").arg(align));
    e->wrap = r.boolean("wrap", true);
    const QString sizing = r.string("sizing", QStringLiteral("fixed"), 32);
    if (!TemplateNames::sizingFromName(sizing, &e->sizing))
        r.fail(QStringLiteral("способ размера «%1» неизвестен (fixed, autoWidth, autoHeight)")
                   .arg(sizing));
    e->opaque = r.boolean("opaque", false);
    e->background = r.color("background", Qt::white, false);
    e->fill = r.color("fill", QColor(), true);
    e->penWidth = r.number("penWidth", 0, 50, 0.2);
    e->penColor = r.color("penColor", Qt::black, false);
    e->lineRising = r.boolean("rising", false);
    e->pictureFile = r.string("file", QString(), 4096);
    e->stretch = r.boolean("stretch", false);
    // The embedded picture may be up to kMaxText * 300 base64 characters, that is 30,000,000. It
    // is decoded only when nothing has failed so far.
    const QString png = r.string("png", QString(), kMaxText * 300);
    if (r.ok() && !png.isEmpty())
        e->picture = readPicture(r, png);
    const QString symbology = r.string("symbology", QStringLiteral("code128"), 32);
    if (!TemplateNames::symbologyFromName(symbology, &e->symbology))
        r.fail(QStringLiteral("вид штрихкода «%1» неизвестен (code128, ean13, qr)").arg(symbology));
    e->barcodeText = r.boolean("showText", true);
    return r.ok();
}

} // namespace

bool TemplateReader::read(const QByteArray& data, ReportTemplate* result, QString* error)
{
    // A null error is pointed at a local string, so the readers can always write through it.
    QString ignored;
    if (!error)
        error = &ignored;
    *result = ReportTemplate();
    // result was reset just above, so every failure below leaves an empty default template; the
    // report is built aside and moved in only at the end.
    if (data.size() > kMaxFileSize) {
        *error = QStringLiteral("файл слишком велик для шаблона");
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(data, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = QStringLiteral("файл повреждён или обрезан (ошибка разбора в позиции %1: %2)")
                     .arg(parseError.offset)
                     .arg(parseError.errorString());
        return false;
    }
    if (!document.isObject()) {
        *error = QStringLiteral("это не файл шаблона");
        return false;
    }
    ObjectReader root(document.object(), QString(), error);
    // A missing marker reads as empty and is refused. A marker that is not a string fails inside
    // string() first, and that earlier message is the one kept.
    if (root.string("format", QString(), 64) != QLatin1String(kFormatName)) {
        root.fail(QStringLiteral("это не файл шаблона (нет отметки формата «%1»)")
                      .arg(QLatin1String(kFormatName)));
        return false;
    }
    const QJsonValue version = document.object().value(QStringLiteral("version"));
    // The version must be a whole number of at least 1. For example, 1.5 or 0 is refused here, and
    // 2 is refused below as newer than kFormatVersion 1.
    if (!version.isDouble() || version.toDouble() < 1 ||
        version.toDouble() != std::floor(version.toDouble())) {
        root.fail(QStringLiteral("не указана версия формата"));
        return false;
    }
    if (version.toDouble() > ReportTemplate::kFormatVersion) {
        root.fail(QStringLiteral("шаблон записан более новой версией программы (версия формата %1)")
                      .arg(version.toDouble()));
        return false;
    }
    ReportTemplate report;
    if (!readPage(root, &report.page))
        return false;
    const QJsonObject bandObject = root.child("band", true);
    if (!root.ok())
        return false;
    ObjectReader band(bandObject, QStringLiteral("область данных"), error);
    // Here the dataset only has to be non-blank; whether it exists is left to TemplateChecker,
    // which TemplateFile::load runs after a successful read.
    report.dataset = band.string("dataset", QString(), 100);
    if (band.ok() && report.dataset.trimmed().isEmpty())
        band.fail(QStringLiteral("не указан набор данных"));
    report.bandHeight = band.number("height", 1, kMaxMm, 50, true);
    if (!band.ok())
        return false;
    const QJsonValue elements = document.object().value(QStringLiteral("elements"));
    // Without an elements key the array is empty, and the template loads with no elements.
    if (!elements.isUndefined() && !elements.isArray()) {
        root.fail(QStringLiteral("поле «elements» должно быть списком"));
        return false;
    }
    const QJsonArray array = elements.toArray();
    if (array.size() > kMaxElements) {
        root.fail(QStringLiteral("слишком много элементов (%1)").arg(array.size()));
        return false;
    }
    report.elements.reserve(array.size());
    for (qsizetype i = 0; i < array.size(); ++i) {
        TemplateElement element;
        // Elements are numbered from 1 for the messages, and the first bad element ends the whole
        // read.
        if (!readElement(array[i], int(i + 1), &element, error))
            return false;
        report.elements.append(std::move(element));
    }
    *result = std::move(report);
    return true;
}

TemplateReader::Result TemplateReader::load(const QString& fileName, ReportTemplate* result,
                                            QString* error)
{
    *result = ReportTemplate();
    result->elements.clear();
    // Missing, with no message, covers an empty name, a path that does not exist and a path ending
    // in either separator. The trailing separator is what TemplateList::firstPath gives for a
    // folder with no templates.
    const QFileInfo info(fileName);
    // A path ending in a separator is what an empty template list gives: no file named.
    if (fileName.isEmpty() || !info.exists() || fileName.endsWith(QLatin1Char('/')) ||
        fileName.endsWith(QLatin1Char('\\')))
        return Result::Missing;
    const QString shown = QDir::toNativeSeparators(info.absoluteFilePath());
    // Every failure message names the file by its absolute path with native separators, and every
    // failure resets the result.
    auto failed = [&](const QString& problem) {
        if (error)
            *error = QStringLiteral("Шаблон «%1» не загружен: %2.").arg(shown, problem);
        *result = ReportTemplate();
        return Result::Failed;
    };
    QByteArray data;
    QString problem;
    // The read is capped at kMaxFileSize bytes. RegularFile's Missing result also gives Missing,
    // while a non-regular file or a read error passes on RegularFile's own message.
    switch (RegularFile::read(fileName, kMaxFileSize, &data, &problem)) {
    case RegularFile::Result::Read:
        break;
    case RegularFile::Result::Missing:
        return Result::Missing;
    case RegularFile::Result::TooLarge:
        return failed(QStringLiteral("файл слишком велик для шаблона"));
    case RegularFile::Result::NotRegular:
    case RegularFile::Result::Failed:
        return failed(problem);
    }
    if (!read(data, result, &problem))
        return failed(problem);
    return Result::Loaded;
}
