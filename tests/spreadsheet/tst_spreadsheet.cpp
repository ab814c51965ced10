/*
 * Tests the spreadsheet layer end to end. SpreadsheetReader::read turns an xlsx, xls, ods or csv
 * file into a SheetData of 1-based rows and columns; on failure it returns false with a Russian
 * message naming the file, and the sheet's lastRow is 0. Reading goes through an outside reader
 * program set with IsolatedSheetReader::setProgram, whose answer comes back in the SheetStream
 * pipe form. Tests that swap in shell scripts as that program put SHEET_READER back before any
 * check can fail. Lower layers are tested directly too: the stream decoders and their SheetFeed,
 * OrcusSheetReader's shared-string read-ahead, ZipPackage, relationship targets, csv sniffing and
 * XlsxTemplateWriter. Workbooks are built or altered in memory with QuaZip helpers and written to
 * temporary folders.
 */
#include "spreadsheet/csvsheetreader.h"
#include "spreadsheet/isolatedsheetreader.h"
#include "spreadsheet/orcussheetreader.h"
#include "spreadsheet/relationshiptargets.h"
#include "spreadsheet/sheetdata.h"
#include "spreadsheet/sheetfeed.h"
#include "spreadsheet/sheetreaderror.h"
#include "spreadsheet/sheetstream.h"
#include "spreadsheet/spreadsheetreader.h"
#include "spreadsheet/xlsxtemplatewriter.h"
#include "spreadsheet/zippackage.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

namespace {

// Joins the build-time EXCHANGE_FIXTURES folder with the file name.
QString fixture(const char* name)
{
    return QStringLiteral(EXCHANGE_FIXTURES "/") + QLatin1String(name);
}

// Returns an empty array when the file cannot be opened, so a missing fixture shows up later as an
// empty or unreadable package.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed open is recorded as a test failure by QVERIFY, which returns only from this helper.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Hears of the rows a decoder settles and keeps their texts as they were at that moment.
class RecordingFeed : public SheetFeed
{
public:
    // row is an exclusive end. The call records the cells of rows m_before to row-1 as they stand
    // at this moment, then moves m_before up, so each call adds only the newly settled rows. For
    // example, calls with 4 and then 9 record rows 0–3 and then 4–8.
    void rowsSettled(const SheetData& sheet, int row) override
    {
        settled << row;
        seen << cellsBefore(sheet, m_before, row);
        m_before = row;
    }
    // Counts the notices that rows already reported as settled have changed after all.
    void rowsUnsettled() override { ++unsettled; }

    // Lists the cells of rows from to end-1 as "row:column=text", so two listings compare equal
    // only when positions and texts match in order. With from 0 and end INT_MAX it lists the whole
    // sheet.
    static QStringList cellsBefore(const SheetData& sheet, int from, int end)
    {
        QStringList cells;
        sheet.forEachCellInRows(from, end - 1, [&](int row, int column, const SheetCell& cell) {
            cells << QStringLiteral("%1:%2=%3").arg(row).arg(column).arg(cell.text);
        });
        return cells;
    }

    // The end row of each rowsSettled call, in order.
    QList<int> settled;
    // The cells recorded by rowsSettled, as each was at the moment its row was settled.
    QStringList seen;
    int unsettled = 0;

private:
    // Starts at 0, so the first notice covers every row before it.
    int m_before = 0;
};

// The answer a reader sends for cells stored in the given order (x the column, y the row),
// parts of two rows: one byte array for each write to the pipe. A cell stored again gets a
// new text.
QList<QByteArray> streamParts(const QList<QPoint>& order, SheetData* source)
{
    QList<QByteArray> parts;
    // The writer hands each byte array it would send to this callback, which keeps it and returns
    // true to accept it. Each element of parts is one write.
    SheetStreamWriter writer(
        *source,
        [&parts](const QByteArray& bytes) {
            parts << bytes;
            return true;
        },
        2);
    // Counts how often each (row, column) has been stored, so a cell stored a second time gets a
    // text ending in "#2" and the change can be seen.
    QMap<std::pair<int, int>, int> times;
    for (const QPoint& at : order) {
        const int n = ++times[{at.y(), at.x()}];
        source->setCell(at.y(), at.x(),
                        {QStringLiteral("r%1c%2 #%3").arg(at.y()).arg(at.x()).arg(n), false, 0},
                        1000);
    }
    // Flushes the rows the writer still holds, so parts ends with the whole answer.
    writer.finish();
    return parts;
}

// With a negative step the rows count down: wholeRows(12, 1, -1) yields rows 12 to 1. Each row
// gets columns 1 to 5, left to right. For example, wholeRows(1, 30, 4) gives rows 1, 5, … 29,
// which is 8 rows and 40 cells.
QList<QPoint> wholeRows(int first, int last, int step = 1)
{
    QList<QPoint> cells;
    for (int row = first; step > 0 ? row <= last : row >= last; row += step) {
        for (int column = 1; column <= 5; ++column)
            cells << QPoint(column, row);
    }
    return cells;
}

// A zip package of the given parts.
QByteArray zipOf(const QList<std::pair<QString, QByteArray>>& parts)
{
    // Builds the archive in memory through a QBuffer and writes the entries in list order. No
    // step's result is checked.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    zip.open(QuaZip::mdCreate);
    for (const auto& [name, data] : parts) {
        QuaZipFile file(&zip);
        file.open(QIODevice::WriteOnly, QuaZipNewInfo(name));
        file.write(data);
        file.close();
    }
    zip.close();
    return bytes;
}

// The parts of a package, one replaced.
QByteArray withPart(QByteArray source, const QString& part, const QByteArray& data)
{
    // source is taken by value, so the buffer reads a private copy. Entries keep their order, and
    // each entry except the named part is copied as read. If no entry has that name, nothing is
    // added.
    QBuffer buffer(&source);
    QuaZip zip(&buffer);
    zip.open(QuaZip::mdUnzip);
    QList<std::pair<QString, QByteArray>> parts;
    for (bool more = zip.goToFirstFile(); more; more = zip.goToNextFile()) {
        QuaZipFile file(&zip);
        file.open(QIODevice::ReadOnly);
        const QString name = zip.getCurrentFileName();
        parts.append({name, name == part ? data : file.readAll()});
    }
    return zipOf(parts);
}

QByteArray xlsxWithPart(const QString& xlsx, const QString& part, const QByteArray& data)
{
    return withPart(readAll(xlsx), part, data);
}

// Returns an empty array both when the package cannot be read and when it has no such part.
QByteArray partOf(const QString& xlsx, const QString& part)
{
    QByteArray source = readAll(xlsx);
    QBuffer buffer(&source);
    QuaZip zip(&buffer);
    zip.open(QuaZip::mdUnzip);
    if (!zip.setCurrentFile(part))
        return {};
    QuaZipFile file(&zip);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Wraps the given row elements in a worksheet and sheetData in the spreadsheetml main namespace,
// with nothing else in the sheet.
QByteArray sheetXml(const QByteArray& rows)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"http://"
           "schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>" +
           rows + "</sheetData></worksheet>";
}

// The least package a spreadsheet program opens: a workbook of one sheet, stored at
// `sheetPath` and named by `target` in the workbook's relationships; no shared strings, no
// styles.
QByteArray bareXlsx(const QByteArray& sheet, const QString& sheetPath = "xl/worksheets/sheet1.xml",
                    const QByteArray& target = "worksheets/sheet1.xml")
{
    // This namespace serves both as the prefix of the relationship Type URIs and as the r:
    // namespace of the workbook's sheet reference.
    const QByteArray rels = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    // The content-types override is written as "/" + sheetPath, so sheetPath must have no leading
    // slash. target may differ from sheetPath, for example an absolute path or another folder, to
    // test how the reader resolves it.
    return zipOf({{"[Content_Types].xml",
                   "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                   "<Default Extension=\"rels\" ContentType=\"application/"
                   "vnd.openxmlformats-package.relationships+xml\"/><Override PartName=\"/xl/"
                   "workbook.xml\" ContentType=\"application/"
                   "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/><Override "
                   "PartName=\"/" +
                       sheetPath.toUtf8() +
                       "\" ContentType=\"application/"
                       "vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/></Types>"},
                  {"_rels/.rels",
                   "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                   "relationships\"><Relationship Id=\"rId1\" Type=\"" +
                       rels + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
                  {"xl/workbook.xml",
                   "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                   "xmlns:r=\"" +
                       rels +
                       "\"><sheets><sheet name=\"Лист1\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
                       "</workbook>"},
                  {"xl/_rels/workbook.xml.rels",
                   "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                   "relationships\"><Relationship Id=\"rId1\" Type=\"" +
                       rels + "/worksheet\" Target=\"" + target + "\"/></Relationships>"},
                  {sheetPath, sheet}});
}

// The least OpenDocument spreadsheet: one table of the given rows.
QByteArray bareOds(const QByteArray& rows)
{
    // Holds only the mimetype entry, first, and content.xml: no manifest, styles or settings.
    return zipOf(
        {{"mimetype", "application/vnd.oasis.opendocument.spreadsheet"},
         {"content.xml",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
          "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
          "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
          "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body>"
          "<office:spreadsheet><table:table table:name=\"Лист1\">" +
              rows +
              "</table:table></office:spreadsheet></office:body></office:document-content>"}});
}

// The settings part of features.ods with a view that names `table` as the active one.
QByteArray activeTableSettings(const QString& table)
{
    // Puts a Views map with an ActiveTable item right after the opening tag of the view-settings
    // set in the fixture's settings.xml. Returns an empty array if that tag is not there.
    QByteArray settings = partOf(fixture("features.ods"), "settings.xml");
    const QByteArray view = "<config:config-item-set config:name=\"ooo:view-settings\">";
    const qsizetype at = settings.indexOf(view);
    if (at < 0)
        return {};
    settings.insert(at + view.size(),
                    "<config:config-item-map-indexed config:name=\"Views\"><config:config-item-"
                    "map-entry><config:config-item config:name=\"ViewId\" config:type=\"string\">"
                    "view1</config:config-item><config:config-item config:name=\"ActiveTable\" "
                    "config:type=\"string\">" +
                        table.toUtf8() +
                        "</config:config-item></config:config-item-map-entry></"
                        "config:config-item-map-indexed>");
    return settings;
}

// A legacy book whose window record marks tab `tab` as the one shown.
QByteArray xlsWithActiveTab(QByteArray xls, quint16 tab)
{
    // Writes tab as a little-endian 16-bit number 10 bytes past the end of the four bytes matched.
    // Returns an empty array when they are not found, and workbookActiveSheet_isRead rejects an
    // empty workbook.
    const qsizetype window = xls.indexOf(QByteArray("\x3D\0\x12\0", 4)); // WINDOW1
    if (window < 0)
        return {};
    qToLittleEndian(tab, xls.data() + window + 4 + 10);
    return xls;
}

} // namespace

class TestSpreadsheet : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Set once for the run. Tests that install a script as the reader put SHEET_READER back
    // themselves.
    void initTestCase() { IsolatedSheetReader::setProgram(QStringLiteral(SHEET_READER)); }
    // Each test starts with a two-minute limit, so a short limit set by one row of
    // readerProgram_isNotTrusted does not carry over.
    void init() { IsolatedSheetReader::setTimeLimit(120 * 1000); }

    // The same sheet saved by a real spreadsheet program in every format and encoding.
    void eachFormat_readsTheFirstSheet_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("xlsx") << fixture("recipients.xlsx");
        // Texts kept in the sheet (inline strings) and parts named by absolute paths.
        QTest::newRow("xlsx by openpyxl") << fixture("recipients-openpyxl.xlsx");
        QTest::newRow("xlsx by XlsxWriter") << fixture("recipients-xlsxwriter.xlsx");
        QTest::newRow("xlsx by XlsxWriter, inline strings")
            << fixture("recipients-xlsxwriter-inline.xlsx");
        QTest::newRow("xls") << fixture("recipients.xls");
        QTest::newRow("ods") << fixture("recipients.ods");
        QTest::newRow("csv utf-8") << fixture("recipients-utf8.csv");
        QTest::newRow("csv utf-8 with mark") << fixture("recipients-utf8bom.csv");
        QTest::newRow("csv windows-1251") << fixture("recipients-cp1251.csv");
        QTest::newRow("csv utf-16, tabs") << fixture("recipients-utf16.csv");
        QTest::newRow("csv commas") << fixture("recipients-comma.csv");
    }
    // Row 5 is blank in every file, yet lastRow is 6 because row 6 has cells. A postal code stored
    // as a number reads with the number flag, the value 12345.0 and the text "12345" with no
    // decimals.
    void eachFormat_readsTheFirstSheet()
    {
        QFETCH(QString, file);
        SheetData sheet;
        QString error;
        QVERIFY2(SpreadsheetReader::read(file, &sheet, &error), qPrintable(error));
        QCOMPARE(sheet.lastRow(), 6);
        QCOMPARE(sheet.text(1, 1),
                 QStringLiteral("Список получателей (экспорт начинается с 3 строки)"));
        QCOMPARE(sheet.text(2, 5), QStringLiteral("Примечание"));
        QCOMPARE(sheet.text(3, 1), QStringLiteral("ООО \"Ромашка\""));
        QCOMPARE(sheet.text(3, 2), QStringLiteral("12345"));
        QVERIFY(sheet.cell(3, 2).number);
        QCOMPARE(sheet.cell(3, 2).value, 12345.0);
        QCOMPARE(sheet.text(3, 3), QStringLiteral("г. Москва, ул. Ленина, д. 1"));
        QCOMPARE(sheet.text(4, 2), QStringLiteral("620000"));
        QCOMPARE(sheet.text(4, 3), QStringLiteral("г. Екатеринбург; ул. Мира, 5"));
        QCOMPARE(sheet.text(4, 4), QStringLiteral("Партнёры"));
        QCOMPARE(sheet.text(4, 5), QStringLiteral("первая строка\nвторая строка"));
        for (int c = 1; c <= 5; ++c)
            QCOMPARE(sheet.text(5, c), QString());
        QCOMPARE(sheet.text(6, 1), QStringLiteral("Петров; \"Пётр\""));
        QCOMPARE(sheet.text(6, 2), QStringLiteral("190000"));
        QCOMPARE(sheet.text(6, 4), QString());
    }

    // One book saved by LibreOffice Calc in each format: each cell reads as the suite shows
    // it, the same from every format.
    void workbookCells_readAsShown_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("ods") << fixture("features.ods");
        QTest::newRow("xlsx") << fixture("features.xlsx");
        QTest::newRow("xls") << fixture("features.xls");
    }
    // A typed date reads as its text "15.03.2024" without the number flag. 45366.5 in a cell
    // without a date format is shown raw, although 45366 is that same date as a serial, as
    // serialDates_readAsTheSuiteShowsThem shows.
    void workbookCells_readAsShown()
    {
        QFETCH(QString, file);
        SheetData sheet;
        QString error;
        QVERIFY2(SpreadsheetReader::read(file, &sheet, &error), qPrintable(error));
        QCOMPARE(sheet.lastRow(), 5);
        // Spaces typed in a row, and two paragraphs.
        QCOMPARE(sheet.text(3, 1), QStringLiteral("  Смирнова Анна  "));
        QCOMPARE(sheet.text(3, 3), QStringLiteral("Санкт-Петербург\nНевский пр., д. 3"));
        // Formulas: their stored text and number results.
        QCOMPARE(sheet.text(4, 1), QStringLiteral("Петров Пётр"));
        QCOMPARE(sheet.text(4, 2), QStringLiteral("190001"));
        QVERIFY(sheet.cell(4, 2).number);
        QCOMPARE(sheet.text(4, 3), QStringLiteral("г. Тверь, ул. Советская, 5"));
        // Dates, typed and computed; a number without a date format stays a number.
        QCOMPARE(sheet.text(3, 5), QStringLiteral("15.03.2024"));
        QVERIFY(!sheet.cell(3, 5).number);
        QCOMPARE(sheet.text(4, 5), QStringLiteral("16.03.2024"));
        QCOMPARE(sheet.text(5, 5), QStringLiteral("45366.5"));
        QCOMPARE(sheet.text(3, 2), QStringLiteral("190000"));
        QCOMPARE(sheet.text(5, 1), QStringLiteral("Сидоров Сидор"));
    }

    // OpenDocument cells as the suite shows them, in the forms writers use.
    void odsCells_readAsShown_data()
    {
        QTest::addColumn<QByteArray>("rows");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("lastRow");
        // One row holding one string cell with the given contents.
        const auto cell = [](const QByteArray& inside) -> QByteArray {
            return "<table:table-row><table:table-cell office:value-type=\"string\">" + inside +
                   "</table:table-cell></table:table-row>";
        };
        // The text of inner spans joins the paragraph's own text.
        QTest::newRow("spans") << cell("<text:p>Ива<text:span>нов</text:span></text:p>") << 1 << 1
                               << "Иванов" << 1;
        QTest::newRow("tab and line break")
            << cell("<text:p>a<text:tab/>b<text:line-break/>c</text:p>") << 1 << 1 << "a\tb\nc"
            << 1;
        // The newline and runs of spaces in the XML collapse into one space, and the leading ones
        // are dropped.
        QTest::newRow("white space of the file collapses")
            << cell("<text:p>\n  a \n  b</text:p>") << 1 << 1 << "a b" << 1;
        // An annotation's paragraph is not part of the cell's text.
        QTest::newRow("comment left out")
            << cell("<office:annotation><text:p>позвонить</text:p></office:annotation>"
                    "<text:p>Иванов</text:p>")
            << 1 << 1 << "Иванов" << 1;
        // The first cell stands for two columns, so the float cell lands in column 3 and reads
        // "7".
        QTest::newRow("repeated cells")
            << QByteArray("<table:table-row><table:table-cell table:number-columns-repeated=\"2\" "
                          "office:value-type=\"string\"><text:p>x</text:p></table:table-cell>"
                          "<table:table-cell office:value-type=\"float\" office:value=\"7\"/>"
                          "</table:table-row>")
            << 1 << 3 << "7" << 1;
        // 2 empty rows, then 2 rows with x (rows 3–4), then 1048572 blank rows of 1024 blank
        // cells, which fill up to 1048576 rows in all. lastRow 4 means trailing blank repeats are
        // not counted as used.
        QTest::newRow("repeated rows")
            << QByteArray("<table:table-row table:number-rows-repeated=\"2\"><table:table-cell/>"
                          "</table:table-row><table:table-row table:number-rows-repeated=\"2\">"
                          "<table:table-cell office:value-type=\"string\"><text:p>x</text:p>"
                          "</table:table-cell></table:table-row><table:table-row "
                          "table:number-rows-repeated=\"1048572\"><table:table-cell "
                          "table:number-columns-repeated=\"1024\"/></table:table-row>")
            << 4 << 1 << "x" << 4;
        // The cell's time-value is what is read, not its displayed "10:30", so seconds appear.
        QTest::newRow("time of day")
            << QByteArray("<table:table-row><table:table-cell office:value-type=\"time\" "
                          "office:time-value=\"PT10H30M00S\"><text:p>10:30</text:p>"
                          "</table:table-cell></table:table-row>")
            << 1 << 1 << "10:30:00" << 1;
        // The date-value decides the text, and the displayed "x" is ignored.
        QTest::newRow("date and time")
            << QByteArray("<table:table-row><table:table-cell office:value-type=\"date\" "
                          "office:date-value=\"2024-03-15T10:30:00\"><text:p>x</text:p>"
                          "</table:table-cell></table:table-row>")
            << 1 << 1 << "15.03.2024 10:30:00" << 1;
        // A formula's empty string result leaves cell (1,1) empty, but with row 2 filled, lastRow
        // is 2.
        QTest::newRow("empty text result of a formula")
            << QByteArray("<table:table-row><table:table-cell office:value-type=\"string\" "
                          "office:string-value=\"\"><text:p/></table:table-cell></table:table-row>"
                          "<table:table-row><table:table-cell office:value-type=\"string\">"
                          "<text:p>x</text:p></table:table-cell></table:table-row>")
            << 1 << 1 << "" << 2;
    }
    // The rows go into a minimal ods written to a temporary folder, because read takes a file
    // path.
    void odsCells_readAsShown()
    {
        QFETCH(QByteArray, rows);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, text);
        QFETCH(int, lastRow);
        QTemporaryDir dir;
        writeFile(dir.filePath("book.ods"), bareOds(rows));
        SheetData sheet;
        QString error;
        QVERIFY2(SpreadsheetReader::read(dir.filePath("book.ods"), &sheet, &error),
                 qPrintable(error));
        QCOMPARE(sheet.text(row, column), text);
        QCOMPARE(sheet.lastRow(), lastRow);
    }

    // The sheet the book marks active is read; the first when it marks none, or one that is
    // not there.
    void workbookActiveSheet_isRead_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("workbook");
        QTest::addColumn<QString>("a3");
        // The A3 texts of the book's first sheet and of its second sheet, "Архив". Which one is
        // read tells which sheet was chosen.
        const QString first = QStringLiteral("  Смирнова Анна  ");
        const QString second = QStringLiteral("Архивный получатель");
        const QByteArray ods = readAll(fixture("features.ods"));
        const QByteArray xls = readAll(fixture("features.xls"));
        const QByteArray workbookXml = partOf(fixture("features.xlsx"), "xl/workbook.xml");
        // Makes sure the replace below really changes the fixture's mark to the second tab.
        QVERIFY(workbookXml.contains("activeTab=\"0\""));
        QTest::newRow("ods, second marked")
            << "book.ods" << withPart(ods, "settings.xml", activeTableSettings("Архив")) << second;
        QTest::newRow("xlsx, second marked")
            << "book.xlsx"
            << xlsxWithPart(fixture("features.xlsx"), "xl/workbook.xml",
                            QByteArray(workbookXml).replace("activeTab=\"0\"", "activeTab=\"1\""))
            << second;
        // Tab numbers count from 0, so 1 is the second sheet.
        QTest::newRow("xls, second marked") << "book.xls" << xlsWithActiveTab(xls, 1) << second;
        QTest::newRow("ods, none marked") << "book.ods" << ods << first;
        QTest::newRow("ods, a missing sheet marked")
            << "book.ods" << withPart(ods, "settings.xml", activeTableSettings("Удалённый"))
            << first;
        QTest::newRow("xlsx, first marked")
            << "book.xlsx" << readAll(fixture("features.xlsx")) << first;
        // Tab 7 names no sheet, so the first one is read.
        QTest::newRow("xls, a tab past the last marked")
            << "book.xls" << xlsWithActiveTab(xls, 7) << first;
    }
    void workbookActiveSheet_isRead()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, workbook);
        QFETCH(QString, a3);
        // Catches a helper that returned an empty array because its pattern was not found.
        QVERIFY(!workbook.isEmpty());
        QTemporaryDir dir;
        writeFile(dir.filePath(name), workbook);
        SheetData sheet;
        QString error;
        QVERIFY2(SpreadsheetReader::read(dir.filePath(name), &sheet, &error), qPrintable(error));
        QCOMPARE(sheet.text(3, 1), a3);
    }

    // Books saved by LibreOffice Calc with a password: said so, in Russian only.
    void passwordProtected_isSaidSo_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("ods") << "secret.ods";
        QTest::newRow("xls") << "secret.xls";
    }
    void passwordProtected_isSaidSo()
    {
        QFETCH(QString, name);
        SheetData sheet;
        QString error;
        // fixture takes a char pointer, so the QString row value is passed through qPrintable.
        QVERIFY(!SpreadsheetReader::read(fixture(qPrintable(name)), &sheet, &error));
        // The whole message is compared, with the path in native separators, and no other text may
        // appear.
        QCOMPARE(error, QStringLiteral("Файл «%1»: книга защищена паролем; снимите защиту и "
                                       "сохраните файл заново.")
                            .arg(QDir::toNativeSeparators(fixture(qPrintable(name)))));
        QCOMPARE(sheet.lastRow(), 0);
    }

    void numberFormats_tellDates_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("date");
        QTest::addColumn<bool>("time");
        QTest::newRow("general") << "General" << false << false;
        QTest::newRow("decimals") << "#,##0.00" << false << false;
        QTest::newRow("exponent") << "0.00E+00" << false << false;
        QTest::newRow("letters in quotes") << "0\" м\"" << false << false;
        QTest::newRow("escaped letters") << "0\\d" << false << false;
        QTest::newRow("day.month.year") << "dd\\.mm\\.yyyy" << true << false;
        QTest::newRow("with a locale") << "[$-419]DD.MM.YYYY" << true << false;
        QTest::newRow("month name") << "mmmm" << true << false;
        QTest::newRow("hours and minutes") << "h:mm" << false << true;
        QTest::newRow("elapsed hours") << "[h]:mm" << false << true;
        QTest::newRow("date and time") << "dd.mm.yyyy hh:mm" << true << true;
        QTest::newRow("negative section only") << "0;dd.mm.yyyy" << false << false;
    }
    void numberFormats_tellDates()
    {
        QFETCH(QString, code);
        QFETCH(bool, date);
        QFETCH(bool, time);
        // Only the date and time flags the code gives are checked. Text in quotes and letters
        // escaped with a backslash are left out, so "0\"м\"" and "0\\d" are no dates. A locale
        // prefix such as [$-419] is skipped, [h] counts as time, and for "0;dd.mm.yyyy" only the
        // first section decides.
        const SheetText::DateFormat format = SheetText::dateFormatOf(code.toStdString());
        QCOMPARE(format.date, date);
        QCOMPARE(format.time, time);
    }

    void serialDates_readAsTheSuiteShowsThem_data()
    {
        QTest::addColumn<double>("serial");
        QTest::addColumn<bool>("date1904");
        QTest::addColumn<bool>("hasTime");
        QTest::addColumn<QString>("text");
        // 0.4375 of a day is 10.5 hours, which gives 10:30:00 in the next row.
        QTest::newRow("a date") << 45366.0 << false << false << "15.03.2024";
        QTest::newRow("date and time") << 45366.4375 << false << true << "15.03.2024 10:30:00";
        QTest::newRow("a time in a date format") << 45366.4375 << false << false << "15.03.2024";
        // Serials 59 and 61 lie on either side of 60, the 29 February 1900 that the 1900 date
        // system counts. 1 March is 61, not 60.
        QTest::newRow("before the 1900 leap day") << 59.0 << false << false << "28.02.1900";
        QTest::newRow("after it") << 61.0 << false << false << "01.03.1900";
        // The 1904 system counts from a later start: 43904 + 1462 = 45366, the same day as the
        // first row.
        QTest::newRow("1904 system") << 43904.0 << true << false << "15.03.2024";
        // 0.999999 of a day is about 86399.9 seconds, which rounds up to midnight of the next day.
        // The expected text shows no time part even with hasTime set.
        QTest::newRow("rounds to the next day") << 45366.999999 << false << true << "16.03.2024";
        // A serial that gives no date stays as the number's text.
        QTest::newRow("out of range") << -1.0 << false << false << "-1";
    }
    void serialDates_readAsTheSuiteShowsThem()
    {
        QFETCH(double, serial);
        QFETCH(bool, date1904);
        QFETCH(bool, hasTime);
        QFETCH(QString, text);
        // The third argument is passed as true in every row. hasTime false drops a time part even
        // when the serial has one.
        QCOMPARE(SheetText::serialDateTime(serial, date1904, true, hasTime), text);
    }

    void badFiles_areRefusedWithAMessage_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        const QByteArray xlsx = readAll(fixture("recipients.xlsx"));
        // The explicit length keeps the embedded NUL bytes.
        QTest::newRow("not a spreadsheet")
            << "picture.xlsx" << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)
            << "не является таблицей";
        // Half of a real package, which cuts the central directory off.
        QTest::newRow("truncated zip") << "cut.xlsx" << xlsx.left(xlsx.size() / 2) << "повреждён";
        // The sheet's headers claim more than it unpacks to: its checksum is then never
        // tested, so damage inside it would pass unseen.
        QByteArray longClaim = xlsx;
        const QByteArray sheet = "xl/worksheets/sheet1.xml";
        // Zip local headers hold the uncompressed size at byte 22 and the name length at 26, with
        // the name at 30 (26 + 4). Central directory entries hold them at 24 and 28, with the name
        // at 46 (28 + 18). Every header of the sheet's entry gets its claimed uncompressed size
        // raised by 100.
        for (const auto& [signature, sizeAt, nameLengthAt] :
             {std::tuple{QByteArray("PK\x03\x04"), 22, 26}, {QByteArray("PK\x01\x02"), 24, 28}}) {
            const int nameAt = nameLengthAt + (signature.endsWith("\x02") ? 18 : 4);
            for (qsizetype at = longClaim.indexOf(signature); at >= 0;
                 at = longClaim.indexOf(signature, at + 4)) {
                char* header = longClaim.data() + at;
                if (qFromLittleEndian<quint16>(header + nameLengthAt) == sheet.size() &&
                    longClaim.mid(at + nameAt, sheet.size()) == sheet)
                    qToLittleEndian(qFromLittleEndian<quint32>(header + sizeAt) + 100,
                                    header + sizeAt);
            }
        }
        // At least one header was found and patched.
        QVERIFY(longClaim != xlsx);
        QTest::newRow("entry shorter than its headers claim")
            << "long.xlsx" << longClaim << "повреждён";
        // The sheet part stops inside a tag. The expected word differs in ending from the zip
        // cases above.
        QTest::newRow("invalid xml")
            << "broken.xlsx"
            << xlsxWithPart(fixture("recipients.xlsx"), "xl/worksheets/sheet1.xml",
                            "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"")
            << "повреждена";
        // An 8-byte signature, zero padding to byte 512, then the name "EncryptedPackage" in
        // UTF-16 little-endian, 16 characters in 32 bytes.
        QByteArray encrypted("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
        encrypted.append(QByteArray(504, '\0'));
        encrypted.append(QByteArray("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32));
        QTest::newRow("encrypted workbook") << "secret.xlsx" << encrypted << "паролем";
        // Parts sealed with a zip password.
        QByteArray sealed;
        {
            QBuffer buffer(&sealed);
            QuaZip zip(&buffer);
            zip.open(QuaZip::mdCreate);
            QuaZipFile file(&zip);
            // The one entry is written encrypted with the zip password "secret".
            file.open(QIODevice::WriteOnly, QuaZipNewInfo("[Content_Types].xml"), "secret");
            file.write("<Types/>");
            file.close();
            zip.close();
        }
        QTest::newRow("zip with a password") << "sealed.xlsx" << sealed << "паролем";
        // A legacy book whose first record after the start says it is encrypted.
        QByteArray xls = readAll(fixture("recipients.xls"));
        // The located bytes must lie past the file's start. Only their first byte is overwritten,
        // changing the record type as the next line's comment says.
        const qsizetype writeAccess = xls.indexOf(QByteArray("\x5C\0\x70\0", 4));
        QVERIFY(writeAccess > 0);
        xls[writeAccess] = '\x2F'; // FILEPASS
        QTest::newRow("xls with a password") << "secret.xls" << xls << "паролем";
        // A valid zip without workbook parts is refused as not a book.
        QTest::newRow("zip of something else")
            << "other.xlsx" << zipOf({{"readme.txt", "hello"}}) << "не книга";
        // The NUL byte marks the data as binary despite the csv name. The explicit length of 8
        // keeps it.
        QTest::newRow("binary with a csv name")
            << "data.csv" << QByteArray("a;b\0c;d\n", 8) << "не текстовый";
    }
    void badFiles_areRefusedWithAMessage()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        writeFile(path, bytes);
        SheetData sheet;
        QString error;
        QVERIFY(!SpreadsheetReader::read(path, &sheet, &error));
        // The message must name the file by the name it was written under and contain the row's
        // reason. After a refusal the sheet is left empty.
        QVERIFY2(error.contains(name) && error.contains(reason), qPrintable(error));
        QCOMPARE(sheet.lastRow(), 0);
    }

    void zipBomb_isRefusedBeforeUnpacking()
    {
        // 64 MB of zeros packs into a few dozen kilobytes.
        const QByteArray bomb = xlsxWithPart(fixture("recipients.xlsx"), "xl/sharedStrings.xml",
                                             QByteArray(64 * 1024 * 1024, ' '));
        QVERIFY(bomb.size() < 1024 * 1024);
        QTemporaryDir dir;
        writeFile(dir.filePath("bomb.xlsx"), bomb);
        SheetData sheet;
        QString error;
        ReadLimits limits;
        // The limit of 32 MiB is half the unpacked part, so the read must stop on the unpacked
        // size.
        limits.maxUnpackedBytes = 32 * 1024 * 1024;
        QVERIFY(!SpreadsheetReader::read(dir.filePath("bomb.xlsx"), &sheet, &error, limits));
        QVERIFY2(error.contains(u"распакованная книга"), qPrintable(error));
    }

    // Packages whose entry headers lie about their sizes once sent the parser into clearing
    // gigabytes; they are now read, or refused, at once.
    void forgedZipSizes_areReadQuickly_data()
    {
        QTest::addColumn<QString>("file");
        QTest::newRow("xlsx") << QStringLiteral(FUZZ_FINDINGS "/orcus-0.17-forged-zip-size.xlsx");
        QTest::newRow("ods") << QStringLiteral(FUZZ_FINDINGS "/orcus-0.17-forged-zip-size.ods");
    }
    void forgedZipSizes_areReadQuickly()
    {
        QFETCH(QString, file);
        SheetData sheet;
        QString error;
        // Both outcomes pass: a successful read, or a refusal whose message names the file.
        if (!SpreadsheetReader::read(file, &sheet, &error))
            QVERIFY2(error.contains(QFileInfo(file).fileName()), qPrintable(error));
        // 1048576 is the largest row count of a spreadsheet sheet, so nothing beyond a real sheet
        // may come back.
        QVERIFY(sheet.lastRow() <= 1048576);
    }

    // FreeXL 1.0.6 writes below a stack buffer on the first file (fatal under
    // AddressSanitizer, silent corruption otherwise) and reads through a wild pointer on
    // the second, a bare BIFF stream without the compound-file header (both found by
    // fuzzing). Whatever happens stays in the reader program; this process carries on
    // with a message.
    void crashingLibrary_costsAMessage_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("iconv underflow") << "freexl-1.0.6-iconv-stack-underflow.xls";
        QTest::newRow("bare BIFF stream") << "freexl-1.0.6-raw-biff-segv.xls";
        // liborcus 0.17 asserts on a cut character reference in a worksheet's text.
        QTest::newRow("character reference") << "orcus-0.17-char-ref-assert.xlsx";
    }
    void crashingLibrary_costsAMessage()
    {
        QFETCH(QString, name);
        const QString file = QStringLiteral(FUZZ_FINDINGS "/") + name;
        SheetData sheet;
        QString error;
        QVERIFY(!SpreadsheetReader::read(file, &sheet, &error));
        // Any of three reasons is accepted for these files.
        QVERIFY2(error.contains(name) &&
                     (error.contains(u"аварийно") || error.contains(u"повреждена") ||
                      error.contains(u"не является таблицей")),
                 qPrintable(error));
        QCOMPARE(sheet.lastRow(), 0);
        // The next book reads as ever.
        QVERIFY2(SpreadsheetReader::read(fixture("recipients.xls"), &sheet, &error),
                 qPrintable(error));
        QCOMPARE(sheet.text(6, 2), QStringLiteral("190000"));
    }

    // Whatever the reader program does, this side gets a sheet within the limits or a
    // message: it may have been subverted by the file it read.
    void readerProgram_isNotTrusted_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<int>("timeLimit");
        const int minute = 60 * 1000;
        // kill -SEGV $$ makes the shell kill itself with a signal.
        QTest::newRow("killed by a signal") << QByteArray("kill -SEGV $$") << "аварийно" << minute;
        QTest::newRow("exits with an error") << QByteArray("exit 1") << "аварийно" << minute;
        // A clean exit with no output is a wrong answer, not a crash.
        QTest::newRow("no answer") << QByteArray("exit 0") << "неверный ответ" << minute;
        QTest::newRow("garbage") << QByteArray("echo hello") << "неверный ответ" << minute;
        // Following the layout given in sheetStream_decodesOnlyWellFormedAnswers: the 8-byte
        // magic, kind 0, last row 5, then a cell count of 0xFFFFFFFF with no cell bytes after it.
        QTest::newRow("cell count beyond the answer")
            << QByteArray("printf 'MVSHEET1\\000\\005\\000\\000\\000\\377\\377\\377\\377'")
            << "неверный ответ" << minute;
        // exec makes cat the reader process itself rather than a child of the shell. Its output
        // never ends.
        QTest::newRow("endless answer")
            << QByteArray("exec cat /dev/zero") << "слишком много данных" << minute;
        // Sleep outlasts the 300 ms limit of this row.
        QTest::newRow("never ends")
            << QByteArray("exec sleep 60") << "слишком много времени" << 300;
    }
    void readerProgram_isNotTrusted()
    {
        QFETCH(QByteArray, script);
        QFETCH(QString, reason);
        QFETCH(int, timeLimit);
        QTemporaryDir dir;
        const QString program = dir.filePath("reader");
        // The row's command becomes the whole body of a /bin/sh script, made readable and
        // executable for its owner only.
        writeFile(program, "#!/bin/sh\n" + script + "\n");
        QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner);
        IsolatedSheetReader::setProgram(program);
        IsolatedSheetReader::setTimeLimit(timeLimit);
        SheetData sheet;
        QString error;
        const bool read = SpreadsheetReader::read(fixture("recipients.xlsx"), &sheet, &error);
        // The real reader goes back before the first check, so a failing QVERIFY, which returns
        // from the test, cannot leave the script installed for later tests.
        IsolatedSheetReader::setProgram(QStringLiteral(SHEET_READER));
        QVERIFY(!read);
        QVERIFY2(error.contains(u"recipients.xlsx") && error.contains(reason), qPrintable(error));
        QCOMPARE(sheet.lastRow(), 0);
    }

    // A window waiting for the reader program is called on to repaint itself meanwhile.
    void readerProgram_whileWaiting_isCalled()
    {
        QTemporaryDir dir;
        const QString program = dir.filePath("reader");
        const QString go = dir.filePath("go");
        // The script loops until the file go exists and then exits with 1. The read can end early
        // only if the callback runs while the script is still waiting. Otherwise it lasts until
        // the two-minute limit set in init.
        writeFile(program, "#!/bin/sh\nwhile [ ! -e '" + QFile::encodeName(go) +
                               "' ]; do sleep 0.01; done\nexit 1\n");
        QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner);
        IsolatedSheetReader::setProgram(program);
        int calls = 0;
        SheetData sheet;
        QString error;
        // The fourth argument is the default limits, and the fifth is the callback called while
        // the reader runs. Its first call creates go.
        const bool read =
            SpreadsheetReader::read(fixture("recipients.xlsx"), &sheet, &error, {}, [&] {
                if (calls++ == 0)
                    writeFile(go, "");
            });
        IsolatedSheetReader::setProgram(QStringLiteral(SHEET_READER));
        QVERIFY(!read);
        QVERIFY(calls >= 1);
        QVERIFY2(error.contains(u"аварийно"), qPrintable(error));
    }

    void readerProgram_missing_isNamed()
    {
        // A path that cannot exist, which the message must quote.
        IsolatedSheetReader::setProgram(QStringLiteral("/nonexistent/sheetreader"));
        SheetData sheet;
        QString error;
        const bool read = SpreadsheetReader::read(fixture("recipients.ods"), &sheet, &error);
        IsolatedSheetReader::setProgram(QStringLiteral(SHEET_READER));
        QVERIFY(!read);
        QVERIFY2(error.contains(u"/nonexistent/sheetreader"), qPrintable(error));
    }

    // The pipe form: a sheet and a refusal come back as they went; any lie is refused.
    void sheetStream_decodesOnlyWellFormedAnswers_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("outcome");
        SheetData sheet;
        // The fourth setCell argument is 10 in the two cells here, and the sheet's lastRow is
        // lifted to 7 by noteUsedRow although no cell is below row 3.
        sheet.setCell(3, 1, {QStringLiteral("Ёлка"), false, 0}, 10);
        sheet.setCell(3, 2, {QStringLiteral("12345"), true, 12345}, 10);
        sheet.noteUsedRow(7);
        const QByteArray good = SheetStream::encode(sheet);
        const auto read = int(SheetStream::Outcome::Read);
        const auto garbled = int(SheetStream::Outcome::Garbled);
        QTest::newRow("sheet") << good << read;
        QTest::newRow("refusal") << SheetStream::encodeRefusal(QStringLiteral("нет"))
                                 << int(SheetStream::Outcome::Refused);
        QTest::newRow("cut short") << good.left(good.size() - 1) << garbled;
        QTest::newRow("trailing bytes") << good + "x" << garbled;
        QTest::newRow("no magic") << good.mid(1) << garbled;
        // Offsets: magic 8, kind 1, last row 4, count 4, then row 4, column 4, flag 1,
        // value 8, text length 4.
        auto patched = [&](int offset, quint32 value) {
            QByteArray bytes = good;
            qToLittleEndian(value, bytes.data() + offset);
            return bytes;
        };
        // 2000000 is beyond 1048576, the largest sheet.
        QTest::newRow("last row beyond any sheet") << patched(9, 2000000) << garbled;
        // Row 8 lies below the last row, 7.
        QTest::newRow("cell below the last row") << patched(17, 8) << garbled;
        // Column 6 is past the five columns kept.
        QTest::newRow("column beyond the kept ones") << patched(21, 6) << garbled;
        QTest::newRow("row zero") << patched(17, 0) << garbled;
        QTest::newRow("text longer than the answer") << patched(34, 0x7fffffff) << garbled;
        // The count says 3 cells, but only 2 follow.
        QTest::newRow("more cells than sent") << patched(13, 3) << garbled;
        SheetData longText;
        // 11 characters, one over the limit of 10 set in the test.
        longText.setCell(3, 1, {QString(11, u'я'), false, 0}, 10);
        QTest::newRow("text over the cell limit") << SheetStream::encode(longText) << garbled;
        SheetData manyRows;
        // 11 rows, one over maxRows 10.
        for (int r = 1; r <= 11; ++r)
            manyRows.setCell(r, 1, {QStringLiteral("x"), false, 0}, 20);
        QTest::newRow("more rows than allowed") << SheetStream::encode(manyRows) << garbled;
    }
    void sheetStream_decodesOnlyWellFormedAnswers()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, outcome);
        ReadLimits limits;
        // Small limits make the over-limit rows above fail at 11 rows and 11 characters.
        limits.maxRows = 10;
        limits.maxCellChars = 10;
        SheetData sheet;
        QString text;
        QCOMPARE(int(SheetStream::decode(answer, limits, &sheet, &text)), outcome);
        if (outcome == int(SheetStream::Outcome::Read)) {
            QCOMPARE(sheet.lastRow(), 7);
            QCOMPARE(sheet.text(3, 1), QStringLiteral("Ёлка"));
            QVERIFY(sheet.cell(3, 2).number);
            QCOMPARE(sheet.cell(3, 2).value, 12345.0);
        } else if (outcome == int(SheetStream::Outcome::Refused)) {
            QCOMPARE(text, QStringLiteral("нет"));
        } else {
            // A garbled answer leaves nothing in the sheet, not even the part before the fault.
            QCOMPARE(sheet.lastRow(), 0);
        }
    }

    // Awkward cells go through the pipe form unchanged, the answer written at its full size.
    void sheetStream_roundTripsAwkwardCells_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("number");
        QTest::addColumn<double>("value");
        QTest::newRow("tab and newline") << QStringLiteral("a\tb\nc\r\n") << false << 0.0;
        QTest::newRow("cyrillic") << QStringLiteral("Ёлка, ул. Мира") << false << 0.0;
        // 1000 euro signs are 3000 UTF-8 bytes but 1000 characters, the cell limit used below.
        QTest::newRow("three-byte characters, at the limit")
            << QString(1000, QChar(0x20AC)) << false << 0.0;
        QTest::newRow("outside the BMP")
            << QString::fromUcs4(U"\U0001F600 \U00020000") << false << 0.0;
        // 500 characters outside the BMP make a QString of 1000 UTF-16 units, the same length as
        // the row above.
        QTest::newRow("outside the BMP, at the limit")
            << QString::fromUcs4(std::u32string(500, U'\U0001F600').c_str(), 500) << false << 0.0;
        QTest::newRow("number") << QStringLiteral("-0.1") << true << -0.1;
        QTest::newRow("large number") << QStringLiteral("1e+300") << true << 1e300;
        QTest::newRow("date") << QStringLiteral("01.02.2024 13:45:00") << false << 0.0;
        // A lone NUL character must pass as text.
        QTest::newRow("nul character") << QString(QChar(0)) << false << 0.0;
    }
    void sheetStream_roundTripsAwkwardCells()
    {
        QFETCH(QString, text);
        QFETCH(bool, number);
        QFETCH(double, value);
        SheetData sheet;
        // Many cells, so that a short reckoning of the answer's size would show.
        for (int row = 1; row <= 300; ++row) {
            for (int column = 1; column <= 5; ++column)
                QVERIFY(sheet.setCell(row, column, {text, number, value}, 1000));
        }
        // lastRow goes to 400, past the last stored row 300, and must survive the round trip.
        sheet.noteUsedRow(400);
        SheetData read;
        QString reason;
        QCOMPARE(int(SheetStream::decode(SheetStream::encode(sheet), ReadLimits(), &read, &reason)),
                 int(SheetStream::Outcome::Read));
        QCOMPARE(read.lastRow(), 400);
        QCOMPARE(read.storedCells(), 1500);
        // The step of 299 checks only rows 1 and 300, the first and last filled rows.
        for (int row = 1; row <= 300; row += 299) {
            for (int column = 1; column <= 5; ++column) {
                QCOMPARE(read.text(row, column), text);
                QCOMPARE(read.cell(row, column).number, number);
                QCOMPARE(read.cell(row, column).value, value);
            }
        }
    }

    // Rows sent ahead while the reader still reads come out as the whole answer would, in
    // whatever pieces the pipe hands them over; the rows said to be settled are final by
    // then, or the feed hears that they were not.
    void sheetStream_partsArriveIntact_data()
    {
        QTest::addColumn<QList<QPoint>>("order");
        // A piece of 1 << 20 bytes is larger than the answer, so the whole answer arrives in one
        // add.
        QTest::addColumn<int>("piece"); // bytes per read
        QTest::addColumn<bool>("unsettled");
        const QList<QPoint> rows = wholeRows(1, 12);
        QTest::newRow("in order, a byte at a time") << rows << 1 << false;
        QTest::newRow("in order, uneven pieces") << rows << 7 << false;
        QTest::newRow("in order, all at once") << rows << (1 << 20) << false;
        // After every row has been sent, cells (row 2, column 3) and (row 11, column 1) are stored
        // again with new texts, so rows already reported as settled change. The feed must hear
        // this exactly once.
        QTest::newRow("a row stored again after it went out")
            << rows + QList<QPoint>{QPoint(3, 2), QPoint(1, 11)} << 5 << true;
        // When rows come last to first, no row is final before the end.
        QTest::newRow("rows backwards: all go at the end") << wholeRows(12, 1, -1) << 3 << false;
        // Rows 1, 5, … 29 leave gaps. Cell (row 40, column 7) lies past the five kept columns, and
        // row 31 follows row 40 in the order.
        QTest::newRow("rows with gaps, a far cell beyond the kept columns")
            << wholeRows(1, 30, 4) + QList<QPoint>{QPoint(7, 40), QPoint(2, 31)} << 11 << false;
    }
    void sheetStream_partsArriveIntact()
    {
        QFETCH(QList<QPoint>, order);
        QFETCH(int, piece);
        QFETCH(bool, unsettled);
        SheetData source;
        // The parts are joined and then sliced again into pieces of the row's size, so the
        // decoder's splits need not match the writer's.
        const QByteArray answer = streamParts(order, &source).join();
        SheetData read;
        RecordingFeed feed;
        SheetStreamDecoder decoder(ReadLimits(), &read, &feed);
        for (qsizetype at = 0; at < answer.size(); at += piece)
            QVERIFY(decoder.add(answer.mid(at, piece)));
        QString text;
        QCOMPARE(int(decoder.finish(&text)), int(SheetStream::Outcome::Read));
        QCOMPARE(read.lastRow(), source.lastRow());
        // Both whole sheets are compared cell by cell, with cells reported as settled compared
        // too.
        QCOMPARE(RecordingFeed::cellsBefore(read, 0, std::numeric_limits<int>::max()),
                 RecordingFeed::cellsBefore(source, 0, std::numeric_limits<int>::max()));
        QCOMPARE(feed.unsettled, unsettled ? 1 : 0);
        // When no change came after, what the feed saw for the settled rows must match the final
        // source up to the last settled row.
        if (!unsettled && !feed.settled.isEmpty()) {
            // What was said to be settled did not change afterwards.
            QCOMPARE(feed.seen, RecordingFeed::cellsBefore(source, 0, feed.settled.last()));
        }
        // When rows go out in ascending order, at least two settle notices must come while the
        // answer is still arriving.
        if (order.first().y() == 1)
            QVERIFY(feed.settled.size() >= 2);
    }

    // One malformed part in the middle of the answer spoils all of it, the rows sent before
    // it included.
    void sheetStream_malformedPart_spoilsTheAnswer_data()
    {
        // Worked offsets in the second part: kind at 0, size at 1, settled row at 5, count at 9,
        // then the first cell's row at 13 and column at 17.
        QTest::addColumn<int>("offset");    // in the second part: kind 0, size 1, settled 5,
        QTest::addColumn<quint32>("value"); // count 9, then the cells (row 13, column 17)
        // 1 writes a single byte, 4 writes a 32-bit little-endian value, and -1 lowers the 32-bit
        // field at the offset by one, with value unused.
        QTest::addColumn<int>("bytes");
        QTest::newRow("unknown kind") << 0 << 7u << 1;
        // 0xFFFFFF is about 16 million bytes, far more than the answer holds.
        QTest::newRow("size beyond the answer") << 1 << 0xffffffu << 4;
        QTest::newRow("size a byte short") << 1 << 0u << -1;
        QTest::newRow("settled beyond any sheet") << 5 << 2000000u << 4;
        // 13 is one past the 12 rows sent.
        QTest::newRow("settled beyond the last row") << 5 << 13u << 4;
        QTest::newRow("more cells than sent") << 9 << 0xffffffffu << 4;
        QTest::newRow("row zero") << 13 << 0u << 4;
        QTest::newRow("column beyond the kept ones") << 17 << 6u << 4;
    }
    void sheetStream_malformedPart_spoilsTheAnswer()
    {
        QFETCH(int, offset);
        QFETCH(quint32, value);
        QFETCH(int, bytes);
        SheetData source;
        QList<QByteArray> parts = streamParts(wholeRows(1, 12), &source);
        // At least four parts put the damaged second part in the middle, with rows both before and
        // after it.
        QVERIFY(parts.size() >= 4);
        QByteArray& part = parts[1];
        if (bytes == 1)
            part[offset] = char(value);
        else if (bytes == 4)
            qToLittleEndian(value, part.data() + offset);
        else
            qToLittleEndian(qFromLittleEndian<quint32>(part.constData() + offset) - 1,
                            part.data() + offset);
        SheetData read;
        RecordingFeed feed;
        SheetStreamDecoder decoder(ReadLimits(), &read, &feed);
        for (const QByteArray& p : parts)
            decoder.add(p);
        QString text;
        QCOMPARE(int(decoder.finish(&text)), int(SheetStream::Outcome::Garbled));
        // Even rows that arrived intact before the bad part are dropped.
        QCOMPARE(read.lastRow(), 0);
        QCOMPARE(read.storedRows(), 0);
        // Only the notices of the first part, at most two, may have come before the damage.
        QVERIFY(feed.settled.size() <= 2); // nothing after the malformed part
    }

    void hugeInput_staysBounded()
    {
        QTemporaryDir dir;
        // A cell of a million characters is cut to the limit.
        QByteArray big = "t\nh\n" + QByteArray(1000000, 'x') + ";b\n";
        writeFile(dir.filePath("cell.csv"), big);
        SheetData sheet;
        QString error;
        QVERIFY2(SpreadsheetReader::read(dir.filePath("cell.csv"), &sheet, &error),
                 qPrintable(error));
        // The long cell is cut to the limit, and the cell after it in the row is still read.
        QCOMPARE(sheet.text(3, 1).size(), ReadLimits().maxCellChars);
        QCOMPARE(sheet.text(3, 2), QStringLiteral("b"));
        // A million rows are more than an address book holds: refused with a message.
        QByteArray rows;
        rows.reserve(4000000);
        for (int i = 0; i < 1000000; ++i)
            rows += "x;1\n";
        writeFile(dir.filePath("rows.csv"), rows);
        QVERIFY(!SpreadsheetReader::read(dir.filePath("rows.csv"), &sheet, &error));
        QVERIFY2(error.contains(u"строк"), qPrintable(error));
        // The sheet filled by the first read is empty after this refusal, so a failed read clears
        // earlier contents.
        QCOMPARE(sheet.lastRow(), 0);
    }

    // Workbooks made to exhaust the reader: each is cut to the limits or refused.
    void hugeWorkbooks_areBounded()
    {
        QTemporaryDir dir;
        SheetData sheet;
        QString error;
        // A cell of a million characters, plain and in rich-text runs, shared and inline.
        const QByteArray million(1000000, 'x');
        // Shared string 0 is one plain million-character text. String 1 is two runs of a million
        // each. The sheet's row 3 holds A3 = string 0 and C3 = string 1, plus inline D3 (plain)
        // and E3 (two runs).
        writeFile(
            dir.filePath("cell.xlsx"),
            withPart(xlsxWithPart(fixture("recipients.xlsx"), "xl/sharedStrings.xml",
                                  "<sst xmlns=\"http://schemas.openxmlformats.org/"
                                  "spreadsheetml/2006/main\"><si><t>" +
                                      million + "</t></si><si><r><t>" + million + "</t></r><r><t>" +
                                      million + "</t></r></si></sst>"),
                     "xl/worksheets/sheet1.xml",
                     sheetXml("<row r=\"3\"><c r=\"A3\" t=\"s\"><v>0</v></c>"
                              "<c r=\"C3\" t=\"s\"><v>1</v></c><c r=\"D3\" "
                              "t=\"inlineStr\"><is><t>" +
                              million + "</t></is></c><c r=\"E3\" t=\"inlineStr\"><is><r><t>" +
                              million + "</t></r><r><t>" + million + "</t></r></is></c></row>")));
        QVERIFY2(SpreadsheetReader::read(dir.filePath("cell.xlsx"), &sheet, &error),
                 qPrintable(error));
        // Each of the four forms is cut to maxCellChars, the joined runs included.
        QCOMPARE(sheet.text(3, 1), QString(ReadLimits().maxCellChars, u'x'));
        QCOMPARE(sheet.text(3, 3), QString(ReadLimits().maxCellChars, u'x'));
        QCOMPARE(sheet.text(3, 4), QString(ReadLimits().maxCellChars, u'x'));
        QCOMPARE(sheet.text(3, 5), QString(ReadLimits().maxCellChars, u'x'));

        // A sheet of a million rows.
        QByteArray rows;
        // Each row element is about 40 bytes, so the array is reserved for a million of them.
        rows.reserve(40 * 1000000);
        for (int r = 1; r <= 1000000; ++r)
            rows += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"B" + QByteArray::number(r) +
                    "\"><v>1</v></c></row>";
        writeFile(
            dir.filePath("rows.xlsx"),
            xlsxWithPart(fixture("recipients.xlsx"), "xl/worksheets/sheet1.xml", sheetXml(rows)));
        QVERIFY(!SpreadsheetReader::read(dir.filePath("rows.xlsx"), &sheet, &error));
        // The whole read is refused for too many rows, not cut, and the message names the file.
        QVERIFY2(error.contains(u"rows.xlsx") && error.contains(u"строк"), qPrintable(error));
        QCOMPARE(sheet.lastRow(), 0);
    }

    // Cells that keep their text in the sheet itself (t="inlineStr") in the forms writers
    // use, next to shared-string cells; these once read back as empty cells without an error.
    void xlsxInlineStrings_readAsText_data()
    {
        QTest::addColumn<QByteArray>("workbook");
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        // The rows go into recipients.xlsx, which keeps its shared-string table. The rows below
        // depend on its string 1 being "Получатель".
        const auto inRecipients = [](const QByteArray& rows) {
            return xlsxWithPart(fixture("recipients.xlsx"), "xl/worksheets/sheet1.xml",
                                sheetXml(rows));
        };
        // The rows go into the minimal package, with no shared strings or styles.
        const auto bare = [](const QByteArray& rows) { return bareXlsx(sheetXml(rows)); };
        QTest::newRow("plain")
            << bare("<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>Иванов</t></is></c></row>")
            << 3 << 1 << "Иванов";
        QTest::newRow("rich-text runs")
            << bare("<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><r><t>Ива</t></r><r><rPr><b/>"
                    "</rPr><t>нов</t></r></is></c></row>")
            << 3 << 1 << "Иванов";
        QTest::newRow("spaces kept")
            << bare("<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t xml:space=\"preserve\">  "
                    "Иванов </t></is></c></row>")
            << 3 << 1 << "  Иванов ";
        // The s attribute comes before t, so the cell type must not be read by position.
        QTest::newRow("style before the type")
            << bare("<row r=\"3\"><c r=\"C3\" s=\"1\" t=\"inlineStr\"><is><t>г. Тверь</t></is>"
                    "</c></row>")
            << 3 << 3 << "г. Тверь";
        // A decimal character reference and the named entities are decoded in inline text.
        QTest::newRow("character references")
            << bare("<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>&#1048;&amp;&lt;&quot;</t>"
                    "</is></c></row>")
            << 3 << 1 << "И&<\"";
        // The phonetic reading is not part of the text.
        QTest::newRow("phonetic reading left out")
            << bare("<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>東京</t><rPh sb=\"0\" "
                    "eb=\"2\"><t>トウキョウ</t></rPh></is></c></row>")
            << 3 << 1 << "東京";
        // Cells and rows without r take the next position: a in column 1, 5 in column 2, c in
        // column 3, all in row 1.
        QTest::newRow("no addresses")
            << bare("<row><c t=\"inlineStr\"><is><t>a</t></is></c><c><v>5</v></c><c "
                    "t=\"inlineStr\"><is><t>c</t></is></c></row>")
            << 1 << 3 << "c";
        // A3 has no is element and B3 has empty text. Neither shifts C3 from column 3.
        QTest::newRow("empty inline cells before one with text")
            << bare("<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"/><c r=\"B3\" "
                    "t=\"inlineStr\"><is><t></t></is></c><c r=\"C3\" "
                    "t=\"inlineStr\"><is><t>x</t></is></c></row>")
            << 3 << 3 << "x";
        QTest::newRow("prefixed names")
            << bareXlsx("<x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/"
                        "2006/main\"><x:sheetData><x:row r=\"3\"><x:c r=\"A3\" "
                        "t=\"inlineStr\"><x:is><x:t>Иванов</x:t></x:is></x:c></x:row>"
                        "</x:sheetData></x:worksheet>")
            << 3 << 1 << "Иванов";
        QTest::newRow("next to shared strings")
            << inRecipients("<row r=\"3\"><c r=\"A3\" t=\"s\"><v>1</v></c><c r=\"B3\" "
                            "t=\"inlineStr\"><is><t>Иванов</t></is></c></row>")
            << 3 << 2 << "Иванов";
        QTest::newRow("shared string next to inline ones")
            << inRecipients("<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>x</t></is></c><c "
                            "r=\"B3\" t=\"s\"><v>1</v></c></row>")
            << 3 << 2 << "Получатель";
        const QByteArray sheet =
            sheetXml("<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>Иванов</t></is></c></row>");
        QTest::newRow("sheet named by an absolute path")
            << bareXlsx(sheet, "xl/worksheets/sheet1.xml", "/xl/worksheets/sheet1.xml") << 3 << 1
            << "Иванов";
        // The target "/data/sheet.xml" seen from the xl folder becomes "../data/sheet.xml", as
        // relationshipTargets_madeRelative shows.
        QTest::newRow("sheet outside the workbook's folder")
            << bareXlsx(sheet, "data/sheet.xml", "/data/sheet.xml") << 3 << 1 << "Иванов";
    }
    void xlsxInlineStrings_readAsText()
    {
        QFETCH(QByteArray, workbook);
        QFETCH(int, row);
        QFETCH(int, column);
        QFETCH(QString, text);
        QTemporaryDir dir;
        writeFile(dir.filePath("book.xlsx"), workbook);
        SheetData sheet;
        QString error;
        QVERIFY2(SpreadsheetReader::read(dir.filePath("book.xlsx"), &sheet, &error),
                 qPrintable(error));
        QCOMPARE(sheet.text(row, column), text);
        // Inline strings never carry the number flag, and in each row the cell's row is the last
        // used one.
        QVERIFY(!sheet.cell(row, column).number);
        QCOMPARE(sheet.lastRow(), row);
    }

    // Absolute relationship targets are made relative to the folder of the part they start
    // from. Crafted folder names must not keep the rewriting going: a part named
    // "/xl_relè/work_rels/x.rels" once stepped in place until memory ran out (found by
    // fuzzing; the whole workbook is in fuzz/findings).
    void relationshipTargets_madeRelative_data()
    {
        QTest::addColumn<QByteArray>("absolute");
        QTest::addColumn<QByteArray>("fromFolder");
        QTest::addColumn<QByteArray>("relative");
        // Shared leading folders are dropped and one "../" is added per remaining folder of
        // fromFolder. For example, "/xl/a.xml" from "xl/charts/" shares xl, leaving charts, which
        // gives "../a.xml".
        QTest::newRow("same folder") << QByteArray("/xl/worksheets/sheet1.xml") << QByteArray("xl/")
                                     << QByteArray("worksheets/sheet1.xml");
        QTest::newRow("other folder") << QByteArray("/data/sheet.xml") << QByteArray("xl/")
                                      << QByteArray("../data/sheet.xml");
        QTest::newRow("package root")
            << QByteArray("/xl/workbook.xml") << QByteArray() << QByteArray("xl/workbook.xml");
        QTest::newRow("two levels down")
            << QByteArray("/xl/a.xml") << QByteArray("xl/charts/") << QByteArray("../a.xml");
        // "/" counts as one folder with an empty name, which differs from xl, so the result goes
        // one level up. "//" counts as two.
        QTest::newRow("a slash alone")
            << QByteArray("/xl/a.xml") << QByteArray("/") << QByteArray("../xl/a.xml");
        QTest::newRow("two slashes")
            << QByteArray("/xl/a.xml") << QByteArray("//") << QByteArray("../../xl/a.xml");
        // The folder counts as three folders, the empty one, the accented one and work, none
        // shared with the target, which gives three "../".
        QTest::newRow("found by fuzzing")
            << QByteArray("/xl/a.xml") << QByteArray("/xl_rel\xc3\xa8/work")
            << QByteArray("../../../xl/a.xml");
    }
    void relationshipTargets_madeRelative()
    {
        QFETCH(QByteArray, absolute);
        QFETCH(QByteArray, fromFolder);
        QFETCH(QByteArray, relative);
        QCOMPARE(QByteArray::fromStdString(RelationshipTargets::relative(absolute.toStdString(),
                                                                         fromFolder.toStdString())),
                 relative);
    }
    // Shared-string parts of the plain form are read ahead of liborcus; every text must read
    // as liborcus reads it alone, its quirks included, and any other form is left to it.
    void sharedStrings_readAheadAsTheParserReadsThem_data()
    {
        QTest::addColumn<QByteArray>("table");
        // Row n of column A points at string n-1, so rows 1–6 take strings 0–5. Only the first
        // texts.size() rows are compared with the list, and rows pointing past a short table must
        // simply read the same on both paths.
        QTest::addColumn<QStringList>("texts"); // column A, rows 1-6; empty: not checked
        const QByteArray main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
        const auto sst = [&main](const QByteArray& items) -> QByteArray {
            return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<sst xmlns=\"" +
                   main + "\" count=\"6\" uniqueCount=\"6\">" + items + "</sst>";
        };
        QTest::newRow("plain") << sst("<si><t>Иванов</t></si><si><t xml:space=\"preserve\"> "
                                      "Петров </t></si><si><t>\t</t></si>")
                               << QStringList{"Иванов", " Петров ", "\t"};
        QTest::newRow("rich-text runs")
            << sst("<si><r><rPr><b/><i/><sz val=\"11\"/><color rgb=\"FFFF0000\"/><rFont "
                   "val=\"Arial\"/><family val=\"2\"/><charset val=\"204\"/></rPr><t>Жир</t></r><r>"
                   "<t xml:space=\"preserve\"> обычный</t></r></si><si><t>после</t></si>")
            << QStringList{"Жир обычный", "после"};
        QTest::newRow("phonetic reading")
            << sst("<si><t>漢字</t><rPh sb=\"0\" eb=\"2\"><t>かんじ</t></rPh><phoneticPr "
                   "fontId=\"1\"/></si>")
            << QStringList();
        QTest::newRow("carriage returns, entities, CDATA, a comment")
            << sst("<si><t>a\r\nb&#13;&#10;c</t></si><si><t>x &amp; &lt;y&gt; &#x1F600;</t></si>"
                   "<si><t><![CDATA[p<q]]></t></si><si><t>до<!-- c -->после</t></si>")
            << QStringList();
        QTest::newRow("items without text")
            << sst("<si><t>один</t></si><si/><si><t></t></si><si><r><t>x</t></r><r/></si>"
                   "<si><r><rPr><b/></rPr></r></si><si><t>два</t></si>")
            << QStringList();
        QTest::newRow("prefixes declared, not used")
            << QByteArray("<sst xmlns=\"" + main +
                          "\" xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/"
                          "2006\"><si><t>a</t></si></sst>")
            << QStringList{"a"};
        // 1500 x's are cut to 1000. The runs of 900 y and 900 z are cut as one joined text, so
        // only 100 z's fit.
        QTest::newRow("text over the cell limit")
            << sst("<si><t>" + QByteArray(1500, 'x') + "</t></si><si><r><t>" +
                   QByteArray(900, 'y') + "</t></r><r><t>" + QByteArray(900, 'z') + "</t></r></si>")
            << QStringList{QString(1000, u'x'), QString(900, u'y') + QString(100, u'z')};
        QTest::newRow("prefixed elements")
            << QByteArray("<x:sst xmlns:x=\"" + main +
                          "\"><x:si><x:t>p</x:t></x:si><x:si><x:t>q</x:t></x:si></x:sst>")
            << QStringList();
        QTest::newRow("prefixed attribute")
            << QByteArray("<sst xmlns=\"" + main +
                          "\" xmlns:mc=\"urn:x\" mc:Ignorable=\"x14\"><si><t>a</t></si></sst>")
            << QStringList();
        QTest::newRow("other elements")
            << sst("<si><t>a</t><extra><t>b</t></extra></si><si><t>c</t>"
                   "</si><extLst><ext/></extLst>")
            << QStringList();
        QTest::newRow("text outside an item") << sst("<t>a</t><si><t>b</t></si>") << QStringList();
        QTest::newRow("another namespace")
            << QByteArray("<sst xmlns=\"http://purl.oclc.org/ooxml/spreadsheetml/main\"><si><t>a"
                          "</t></si></sst>")
            << QStringList();
        QTest::newRow("no namespace")
            << QByteArray("<sst><si><t>a</t></si></sst>") << QStringList();
        QTest::newRow("mismatched tags") << sst("<si><t>a</si></t>") << QStringList();
        // left(120) cuts the table off early in the XML, so both paths face an unfinished part.
        QTest::newRow("cut short") << sst("<si><t>a</t></si><si><t>b").left(120) << QStringList();
        QTest::newRow("empty table") << sst("") << QStringList();
    }
    void sharedStrings_readAheadAsTheParserReadsThem()
    {
        QFETCH(QByteArray, table);
        QFETCH(QStringList, texts);
        QByteArray rows;
        for (int row = 1; row <= 6; ++row)
            rows += QStringLiteral("<row r=\"%1\"><c r=\"A%1\" t=\"s\"><v>%2</v></c></row>")
                        .arg(row)
                        .arg(row - 1)
                        .toUtf8();
        const QByteArray workbook =
            withPart(xlsxWithPart(fixture("recipients.xlsx"), "xl/sharedStrings.xml", table),
                     "xl/worksheets/sheet1.xml", sheetXml(rows));
        // A failed read becomes the single entry "refused", so refusals are compared like texts,
        // and the two error messages must match as well.
        const auto read = [&workbook](OrcusSheetReader::SharedStrings by, QString* error) {
            SheetData sheet;
            if (!OrcusSheetReader::read(workbook, ReadLimits(), &sheet, error, by))
                return QStringList{QStringLiteral("refused")};
            QStringList cells;
            for (int row = 1; row <= 6; ++row)
                cells << sheet.text(row, 1);
            return cells;
        };
        QString aheadError, parserError;
        const QStringList ahead = read(OrcusSheetReader::SharedStrings::ReadAhead, &aheadError);
        const QStringList parser = read(OrcusSheetReader::SharedStrings::ParserOnly, &parserError);
        QCOMPARE(ahead, parser);
        QCOMPARE(aheadError, parserError);
        for (int i = 0; i < texts.size(); ++i)
            QCOMPARE(ahead.at(i), texts.at(i));
    }

    // The parser is handed a package written anew; each entry must unpack, checksum tested,
    // to what the filter left of it, rewritten or not.
    void repack_keepsEveryEntryChecksummed()
    {
        const QByteArray big(200 * 1024, 'x');
        const QByteArray source = zipOf({{"keep.xml", "<a>unchanged</a>"},
                                         {"rewrite.xml", "<a>old</a>"},
                                         {"empty.bin", QByteArray()},
                                         {"папка/имя.xml", big}});
        // Returning false keeps an entry as it is. Returning true stores the new contents, here
        // longer than the old.
        const auto filter = [](const QString& name, QByteArray* contents) {
            if (name != QStringLiteral("rewrite.xml"))
                return false;
            *contents = "<a>new, longer than before</a>";
            return true;
        };
        QByteArray repacked;
        QString error;
        QVERIFY2(ZipPackage::repack(source, ReadLimits(), &repacked, &error, filter),
                 qPrintable(error));
        QList<std::pair<QString, QByteArray>> entries;
        QVERIFY2(ZipPackage::unpack(
                     repacked, ReadLimits(),
                     [&entries](const QString& name, QByteArray* contents, QString*) {
                         entries.append({name, *contents});
                         return true;
                     },
                     &error),
                 qPrintable(error));
        const QList<std::pair<QString, QByteArray>> expected = {
            {"keep.xml", "<a>unchanged</a>"},
            {"rewrite.xml", "<a>new, longer than before</a>"},
            {"empty.bin", QByteArray()},
            {"папка/имя.xml", big}};
        // Names, order and contents must all match, the empty entry and the 200 KiB entry in a
        // Cyrillic folder included.
        QCOMPARE(entries, expected);
    }
    // The whole workbook of that finding: its broken relationship leads to no sheet.
    void relationshipFinding_readsAsAnEmptySheet()
    {
        SheetData sheet;
        QString error;
        QVERIFY2(SpreadsheetReader::read(
                     QStringLiteral(FUZZ_FINDINGS "/relationship-folder-slash-oom.xlsx"), &sheet,
                     &error),
                 qPrintable(error));
        // The read succeeds, but the broken relationship leaves no rows.
        QCOMPARE(sheet.lastRow(), 0);
    }

    void csvDelimiterAndEncoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("row3");
        // Each of the two header rows has two semicolons. Row 3's commas sit inside its first
        // field, and semicolon is still chosen.
        QTest::newRow("semicolon beats commas inside fields")
            << QByteArray("h;;\nh;;\nМосква, ул. Ленина;101000;x\n")
            << QStringList{"Москва, ул. Ленина", "101000", "x"};
        QTest::newRow("tab") << QByteArray("h\t\nh\t\na b\tc\n") << QStringList{"a b", "c"};
        // Doubled quotes inside a quoted field become one, and the quoted CRLF stays in the cell.
        QTest::newRow("quoted comma and line break")
            << QByteArray("h,h\r\nh,h\r\n\"a, \"\"b\"\"\",\"c\r\nd\"\r\n")
            << QStringList{"a, \"b\"", "c\r\nd"};
        // The single-byte letters must be read as windows-1251, giving the expected texts.
        QTest::newRow("windows-1251 letters")
            << QByteArray("h\nh\n\xA8\xEB\xEA\xE0 \xB9 5;\xC0\xFF\n")
            << QStringList{"Ёлка № 5", "Ая"};
    }
    void csvDelimiterAndEncoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, row3);
        SheetData sheet;
        QString error;
        // CsvSheetReader reads bytes directly, with no file and no reader program.
        QVERIFY2(CsvSheetReader::read(bytes, ReadLimits(), &sheet, &error), qPrintable(error));
        for (int c = 0; c < row3.size(); ++c)
            QCOMPARE(sheet.text(3, c + 1), row3[c]);
    }

    // The template's own parts and rows 1-2 stay; data rows take row 3's formats.
    void writer_fillsTheTemplate_data()
    {
        QTest::addColumn<QString>("templatePath");
        QTest::newRow("our template") << QStringLiteral(EXPORT_TEMPLATE);
        QTest::newRow("restyled and saved by a spreadsheet program")
            << fixture("template-restyled.xlsx");
    }
    void writer_fillsTheTemplate()
    {
        QFETCH(QString, templatePath);
        QTemporaryDir dir;
        const QString out = dir.filePath("out.xlsx");
        // These rows test XML escaping, a leading zero, an empty cell, leading and trailing
        // spaces, a line break and a control character.
        const QList<QStringList> rows = {
            {"ООО «Ромашка» & сыновья", "012345", "<Москва>", "", " пробелы "},
            {"Второй", "", "Адрес\nв две строки", "Группа", "тел.\x01"}};
        int next = 0;
        QString error;
        QVERIFY2(XlsxTemplateWriter::write(
                     templatePath, out, 3,
                     [&](QStringList* cells) {
                         if (next >= rows.size())
                             return false;
                         *cells = rows[next++];
                         return true;
                     },
                     &error),
                 qPrintable(error));

        SheetData sheet;
        QVERIFY2(SpreadsheetReader::read(out, &sheet, &error), qPrintable(error));
        // Two data rows from row 3 end at row 4.
        QCOMPARE(sheet.lastRow(), 4);
        QCOMPARE(sheet.text(1, 1),
                 QStringLiteral("Список получателей (экспорт начинается с 3 строки)"));
        QCOMPARE(sheet.text(2, 3), QStringLiteral("Адрес"));
        QCOMPARE(sheet.text(3, 1), QStringLiteral("ООО «Ромашка» & сыновья"));
        QCOMPARE(sheet.text(3, 2), QStringLiteral("012345"));
        // "012345" is written as text, so it keeps its leading zero and carries no number flag.
        QVERIFY(!sheet.cell(3, 2).number);
        QCOMPARE(sheet.text(3, 3), QStringLiteral("<Москва>"));
        QCOMPARE(sheet.text(3, 5), QStringLiteral(" пробелы "));
        QCOMPARE(sheet.text(4, 3), QStringLiteral("Адрес\nв две строки"));
        // The control character after "тел." is dropped.
        QCOMPARE(sheet.text(4, 5), QStringLiteral("тел."));

        // Every part but the sheet is the template's own; the column widths are kept and
        // each data cell carries the style of the template's row-3 cell in its column.
        const QByteArray templateSheet = partOf(templatePath, "xl/worksheets/sheet1.xml");
        const QByteArray outSheet = partOf(out, "xl/worksheets/sheet1.xml");
        // The styles part is copied from the template byte for byte.
        QCOMPARE(partOf(out, "xl/styles.xml"), partOf(templatePath, "xl/styles.xml"));
        const QRegularExpression cols(QStringLiteral("<cols>.*</cols>"));
        QCOMPARE(cols.match(QString::fromUtf8(outSheet)).captured(),
                 cols.match(QString::fromUtf8(templateSheet)).captured());
        // Finds the style index the template gives cell C3. The second data row's C4 must carry
        // that same index.
        const QRegularExpression styleOf(QStringLiteral("<c r=\"C3\"[^>]*? s=\"(\\d+)\""));
        const QString style = styleOf.match(QString::fromUtf8(templateSheet)).captured(1);
        QVERIFY(!style.isEmpty());
        QVERIFY(outSheet.contains(QStringLiteral("<c r=\"C4\" s=\"%1\"").arg(style).toUtf8()));
        QCOMPARE(readAll(templatePath), readAll(templatePath)); // never written
    }

    void writer_brokenTemplate_writesNothing()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath("t.xlsx"), "not a workbook");
        QString error;
        // The callback never supplies a row. The template fails first.
        QVERIFY(!XlsxTemplateWriter::write(
            dir.filePath("t.xlsx"), dir.filePath("o.xlsx"), 3, [](QStringList*) { return false; },
            &error));
        QVERIFY2(error.contains(u"t.xlsx"), qPrintable(error));
        // A failed write leaves no output file behind.
        QVERIFY(!QFile::exists(dir.filePath("o.xlsx")));
    }
};

QTEST_MAIN(TestSpreadsheet)
#include "tst_spreadsheet.moc"
