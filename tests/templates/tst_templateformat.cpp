/*
 * Checks the template file format in both directions. TemplateWriter output is read back by
 * TemplateReader, and the reader's refusals are checked together with their messages. TemplateFile
 * loading from disk is checked for its Missing, Failed and Loaded results, the installed C4 file
 * against the built-in layout, and TemplateList's choice of files. Each bad input is the one valid
 * JSON template with a single part changed by with, so each row fails for one reason only. Error
 * checks look for a fragment of the reader's message, so rewording a message breaks the matching
 * row.
 */
#include "templates/builtinc4layout.h"
#include "templates/reporttemplate.h"
#include "templates/templatefile.h"
#include "templates/templatelist.h"
#include "templates/templatereader.h"
#include "templates/templatewriter.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A minimal readable template: a custom 100 x 50 mm landscape page, a 20 mm band on
// RDS_REPORT_HEADER, and one 30 x 5 text element at (1, 2) holding a Name field reference.
QByteArray valid()
{
    // Built here rather than written as a raw string, which moc does not read.
    QJsonObject element{{"type", "text"},
                        {"name", "T"},
                        {"x", 1},
                        {"y", 2},
                        {"width", 30},
                        {"height", 5},
                        {"text", "[RDS_REPORT_HEADER.\"Name\"]"}};
    QJsonObject root{{"format", "marvento-template"},
                     {"version", 1},
                     {"page", QJsonObject{{"paper", "custom"},
                                          {"width", 100},
                                          {"height", 50},
                                          {"orientation", "landscape"}}},
                     {"band", QJsonObject{{"dataset", "RDS_REPORT_HEADER"}, {"height", 20}}},
                     {"elements", QJsonArray{element}}};
    return QJsonDocument(root).toJson();
}

// The valid template with one part replaced.
QByteArray with(const QString& path, const QJsonValue& value)
{
    // A path is one key for the root, element/key for the first element, or part/key for a key
    // inside a root object such as page or band. For example, with("page/width", 1) sets
    // page.width to 1.
    QJsonObject root = QJsonDocument::fromJson(valid()).object();
    const QStringList keys = path.split(QLatin1Char('/'));
    // A single key replaces the root value outright, as the no band row does by making band the
    // number 1.
    if (keys.size() == 1) {
        root.insert(keys[0], value);
    } else if (keys[0] == QLatin1String("element")) {
        QJsonArray elements = root.value(QStringLiteral("elements")).toArray();
        QJsonObject e = elements[0].toObject();
        // An undefined value removes the key from the element, which gives the rows where a
        // required field is absent.
        if (value.isUndefined())
            e.remove(keys[1]);
        else
            e.insert(keys[1], value);
        // QJsonArray and QJsonObject hold values, not references, so the changed element is put
        // back into the array and the array back into the root.
        elements[0] = e;
        root.insert(QStringLiteral("elements"), elements);
    } else {
        QJsonObject part = root.value(keys[0]).toObject();
        part.insert(keys[1], value);
        root.insert(keys[0], part);
    }
    return QJsonDocument(root).toJson();
}

// True only when the file opens and every byte is written.
bool writeFile(const QString& name, const QByteArray& data)
{
    QFile file(name);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

TemplateElement element(TemplateElement::Kind kind, const QString& name)
{
    TemplateElement e;
    e.kind = kind;
    e.name = name;
    // Fractional coordinates check that quarter and tenth millimetres survive the text round trip.
    e.rect = QRectF(1.25, 2.5, 33.3, 4.75);
    return e;
}

} // namespace

class TemplateFormatTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roundTrip_keepsEveryElementKindAndProperty();
    void malformed_isRefusedWithItsProblem_data();
    void malformed_isRefusedWithItsProblem();
    void load_missingFileIsEmptyWithoutError();
    void load_brokenFileNamesFileAndProblem_data();
    void load_brokenFileNamesFileAndProblem();
    void installedC4Template_carriesBuiltInLayout();
    void templateList_findsFr3FilesOnly();
};

void TemplateFormatTest::roundTrip_keepsEveryElementKindAndProperty()
{
    using K = TemplateElement::Kind;
    // Each element kind appears with its own properties set, and pictures appear twice: once
    // embedded and once by file name.
    ReportTemplate t;
    t.page.paper = QStringLiteral("custom");
    t.page.landscape = true;
    t.page.size = QSizeF(150.5, 90.25);
    t.page.margins = QMarginsF(1, 2, 3, 4);
    t.dataset = QStringLiteral("RDS_REPORT_MYDATA");
    t.bandHeight = 42.5;

    TemplateElement text = element(K::Text, QStringLiteral("Text1"));
    text.text = QStringLiteral("Кому: [RDS_REPORT_HEADER.\"Name\"]\nвторая строка");
    text.font = ReportFont{QStringLiteral("Play"), 13.5, true, true, true};
    text.color = QColor(0x12, 0x34, 0x56);
    text.alignment = Qt::AlignRight;
    text.opaque = true;
    text.background = QColor(0xFE, 0xDC, 0xBA);
    text.wrap = false;
    text.sizing = TemplateElement::Sizing::AutoHeight;
    TemplateElement rect = element(K::Rectangle, QStringLiteral("Rect1"));
    // A fill with alpha 128 checks that transparency is written and read back.
    rect.fill = QColor(10, 20, 30, 128);
    rect.penWidth = 0.79;
    rect.penColor = Qt::red;
    TemplateElement line = element(K::Line, QStringLiteral("Line1"));
    // A line has zero height, and lineRising picks which diagonal of its rectangle it takes.
    line.rect.setHeight(0);
    line.penWidth = 1.5;
    line.penColor = Qt::blue;
    line.lineRising = true;
    TemplateElement picture = element(K::Picture, QStringLiteral("Pic1"));
    // An embedded 3 x 2 ARGB image with alpha 200 must come back with equal pixels.
    picture.picture = QImage(3, 2, QImage::Format_ARGB32);
    picture.picture.fill(QColor(1, 2, 3, 200));
    picture.stretch = true;
    picture.opaque = true;
    TemplateElement pictureFile = element(K::Picture, QStringLiteral("Pic2"));
    pictureFile.pictureFile = QStringLiteral("logo.png");
    TemplateElement barcode = element(K::Barcode, QStringLiteral("Bar1"));
    barcode.text = QStringLiteral("[RDS_REPORT_HEADER.\"IndexPost\"]");
    barcode.symbology = TemplateElement::Symbology::QrCode;
    barcode.barcodeText = false;
    TemplateElement date = element(K::Date, QStringLiteral("Date1"));
    date.sizing = TemplateElement::Sizing::AutoWidth;
    date.alignment = Qt::AlignHCenter;
    t.elements = {text, rect, line, picture, pictureFile, barcode, date};

    ReportTemplate back;
    QString error;
    QVERIFY2(TemplateReader::read(TemplateWriter::write(t), &back, &error), qPrintable(error));
    // Compare the parts one by one for a readable failure, then the whole.
    QCOMPARE(back.page, t.page);
    QCOMPARE(back.elements.size(), t.elements.size());
    for (qsizetype i = 0; i < t.elements.size(); ++i)
        QVERIFY2(back.elements[i] == t.elements[i], qPrintable(t.elements[i].name));
    // The whole comparison then covers whatever the part checks leave out, such as dataset and
    // bandHeight.
    QVERIFY(back == t);
}

void TemplateFormatTest::malformed_isRefusedWithItsProblem_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("problem");
    // Each row pairs bad input with a fragment that the error must contain. Most rows come from
    // with, so only one fault is present.
    const QByteArray ok = valid();
    // clang-format off
    QTest::newRow("empty") << QByteArray() << "повреждён";
    // Half of the valid text cuts through the JSON, and the reader reports that as truncation
    // rather than as general damage.
    QTest::newRow("truncated") << ok.left(ok.size() / 2) << "обрезан";
    QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0", 10) << "повреждён";
    // Well-formed JSON, but an array instead of an object.
    QTest::newRow("array") << QByteArray("[1,2]") << "не файл шаблона";
    QTest::newRow("other json") << QByteArray("{\"a\":1}") << "marvento-template";
    // A version above the known one gets its own message; a version that is not a number is the
    // separate no version case.
    QTest::newRow("newer version") << with("version", 99) << "более новой версией";
    QTest::newRow("no version") << with("version", QStringLiteral("x")) << "версия";
    QTest::newRow("unknown type") << with("element/type", QStringLiteral("chart")) << "неизвестный вид элемента «chart»";
    QTest::newRow("no type") << with("element/type", QJsonValue::Undefined) << "не указан вид";
    QTest::newRow("no x") << with("element/x", QJsonValue::Undefined) << "«x»";
    QTest::newRow("text as x") << with("element/x", QStringLiteral("1")) << "должно быть числом";
    // Sizes are range checked, so a negative width and a height of 1e12 mm are both refused.
    QTest::newRow("negative width") << with("element/width", -5) << "вне допустимых пределов";
    QTest::newRow("absurd height") << with("element/height", 1e12) << "вне допустимых пределов";
    QTest::newRow("font size zero") << with("element/font", QJsonObject{{"size", 0}}) << "шрифт";
    QTest::newRow("bad colour") << with("element/color", QStringLiteral("blau")) << "цвет";
    QTest::newRow("bad align") << with("element/align", QStringLiteral("middle")) << "выравнивание";
    QTest::newRow("bad png") << with("element/png", QStringLiteral("!!!")) << "рисунок";
    QTest::newRow("not png") << with("element/png", QStringLiteral("aGVsbG8=")) << "рисунок";
    QTest::newRow("unknown paper") << with("page/paper", QStringLiteral("B17")) << "формат бумаги";
    QTest::newRow("tiny page") << with("page/width", 1) << "вне допустимых пределов";
    // Side margins of 60 + 60 mm on a 100 mm wide page leave no width to print on.
    QTest::newRow("margins eat page") << with("page/margins", QJsonObject{{"left", 60}, {"right", 60}}) << "поля";
    QTest::newRow("elements not list") << with("elements", QStringLiteral("x")) << "списком";
    QTest::newRow("element not object") << with("elements", QJsonArray{1}) << "объектом";
    QTest::newRow("no band") << with("band", QJsonValue(1)) << "band";
    // An empty dataset name counts as none.
    QTest::newRow("band without dataset") << with("band/dataset", QString()) << "набор данных";
    // clang-format on
}

void TemplateFormatTest::malformed_isRefusedWithItsProblem()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, problem);
    ReportTemplate result;
    // A stale element put in before reading shows that a failed read empties the template rather
    // than leaving old or partly read content.
    result.elements.append(TemplateElement());
    QString error;
    QVERIFY(!TemplateReader::read(data, &result, &error));
    QVERIFY2(error.contains(problem), qPrintable(error));
    QVERIFY(result.elements.isEmpty()); // nothing half-read survives
}

void TemplateFormatTest::load_missingFileIsEmptyWithoutError()
{
    QTemporaryDir dir;
    ReportTemplate result;
    QString error;
    QCOMPARE(TemplateFile::load(dir.filePath(QStringLiteral("нет.fr3")), &result, &error),
             TemplateReader::Result::Missing);
    // A missing file is not an error: the message stays empty and the result is an empty template.
    QVERIFY(error.isEmpty());
    QVERIFY(result.isEmpty());
    // An empty template list gives the folder with a separator: the same as a missing file.
    QCOMPARE(TemplateFile::load(TemplateList::firstPath(dir.path()), &result, &error),
             TemplateReader::Result::Missing);
}

void TemplateFormatTest::load_brokenFileNamesFileAndProblem_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("problem");
    // The first 40 bytes of the valid text end inside the JSON.
    QTest::newRow("truncated") << valid().left(40) << "обрезан";
    // These rows are well-formed JSON but name datasets or fields that are not known.
    // TemplateFile::load reports them as Failed, with the file name.
    QTest::newRow("unknown dataset")
        << with("element/text", QStringLiteral("[RDS_OTHER.\"Name\"]")) << "«RDS_OTHER» неизвестен";
    QTest::newRow("unknown field")
        << with("element/text", QStringLiteral("[RDS_REPORT_HEADER.\"Nope\"]"))
        << "нет поля «Nope»";
    // A sender field hidden from templates gets the same message as a field that does not exist.
    QTest::newRow("hidden sender field")
        << with("element/text", QStringLiteral("[RDS_REPORT_MYDATA.\"logofile\"]"))
        << "нет поля «logofile»";
    QTest::newRow("unknown band dataset") << with("band/dataset", QStringLiteral("X")) << "«X»";
}

void TemplateFormatTest::load_brokenFileNamesFileAndProblem()
{
    QFETCH(QByteArray, data);
    QFETCH(QString, problem);
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("broken.fr3"));
    QVERIFY(writeFile(name, data));
    ReportTemplate result;
    QString error;
    // Failed, with the file name in the message and the result left empty.
    QCOMPARE(TemplateFile::load(name, &result, &error), TemplateReader::Result::Failed);
    QVERIFY2(error.contains(QStringLiteral("broken.fr3")), qPrintable(error));
    QVERIFY2(error.contains(problem), qPrintable(error));
    QVERIFY(result.isEmpty());
}

void TemplateFormatTest::installedC4Template_carriesBuiltInLayout()
{
    ReportTemplate installed;
    QString error;
    // C4_TEMPLATE_PATH is a string macro naming the installed template file.
    QCOMPARE(TemplateFile::load(QStringLiteral(C4_TEMPLATE_PATH), &installed, &error),
             TemplateReader::Result::Loaded);
    // The installed file and builtInC4Layout must match exactly, so a change to one needs the same
    // change to the other.
    QVERIFY(installed == builtInC4Layout());
    // A few rows of the layout, as the envelope needs them.
    QCOMPARE(installed.page.size, QSizeF(324, 229));
    QVERIFY(installed.page.landscape);
    QCOMPARE(installed.page.margins, QMarginsF(10, 10, 10, 10));
    QCOMPARE(installed.bandHeight, 204.0);
    QCOMPARE(installed.elements.size(), 29);
    // Looks up an element by name. qFatal ends the run when none matches, so the lambda never
    // falls off its end.
    auto find = [&](const char* name) -> const TemplateElement& {
        for (const TemplateElement& e : std::as_const(installed.elements)) {
            if (e.name == QLatin1String(name))
                return e;
        }
        qFatal("no element %s", name);
    };
    QCOMPARE(find("RecipientIndex").rect, QRectF(179.7, 177.9, 52, 13));
    QCOMPARE(find("RecipientIndex").alignment, Qt::AlignHCenter);
    QCOMPARE(find("StencilIndex").font.family, QStringLiteral("ZIPcode"));
    QCOMPARE(find("StencilIndex").font.points, 72.0);
    QCOMPARE(find("StencilIndex").text, QStringLiteral("[RDS_REPORT_HEADER.\"IndexPost\"]"));
    QCOMPARE(find("LabelFrom").text, QStringLiteral("От кого"));
    // 3 * 25.4 / 96 = 0.79375 mm, the width of three 1/96 inch units.
    QCOMPARE(find("SenderIndexFrame").penWidth, 3 * 25.4 / 96);
    // An invalid fill colour means that the frame is not filled.
    QVERIFY(!find("SenderIndexFrame").fill.isValid());
    QCOMPARE(find("StampRight").rect, QRectF(295.0, 5.7, 1.0, 29.7));
    QVERIFY(find("Picture").opaque);
}

void TemplateFormatTest::templateList_findsFr3FilesOnly()
{
    QTemporaryDir dir;
    // All four files hold a valid template, so only the name decides which ones are listed.
    for (const char* name : {"a.fr3", "B.FR3", "c.fr3.bak", "d.txt"})
        QVERIFY(writeFile(dir.filePath(QString::fromLatin1(name)), valid()));
    // A folder with the extension must not be listed either.
    QDir(dir.path()).mkdir(QStringLiteral("folder.fr3"));
    QStringList names = TemplateList::names(dir.path());
    // firstPath names the first entry of names in its returned order, before the sort below.
    QCOMPARE(TemplateList::firstPath(dir.path()), TemplateList::path(dir.path(), names.first()));
    names.sort();
    // The extension match ignores case, and .fr3.bak and .txt files are left out.
    QCOMPARE(names, (QStringList{QStringLiteral("B.FR3"), QStringLiteral("a.fr3")}));
}

// QTEST_GUILESS_MAIN runs on a core application, enough for the format and file code tested here.
QTEST_GUILESS_MAIN(TemplateFormatTest)
#include "tst_templateformat.moc"
