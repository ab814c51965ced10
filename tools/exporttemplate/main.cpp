// Writes the export template export.xlsx: a title over columns A-E in row 1, the column
// headings in row 2 and the style row 3 that every exported row takes its format from.
// Users may restyle the installed copy in their spreadsheet program; exports follow it.
// With the argument "journal" it writes the print log's template journal.xlsx instead:
// the same layout over eight columns A-H.
#include <QBuffer>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <QTextStream>

#include <quazip.h>
#include <quazipfile.h>
#include <quazipnewinfo.h>

#include <zlib.h>

namespace {

// Gives a content type to each part written by main; each Override name matches an entry name
// passed to addEntry.
const char* const kContentTypes = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/><Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/><Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/></Types>)";

// The package's single root relationship, which points readers at the workbook part.
const char* const kRootRels = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)";

// One sheet whose r:id rId1 is resolved through kWorkbookRels to worksheets/sheet1.xml.
const char* const kWorkbook = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><bookViews><workbookView activeTab="0"/></bookViews><sheets><sheet name="Получатели" sheetId="1" r:id="rId1"/></sheets></workbook>)";

// rId1 is the sheet, rId2 the styles and rId3 the shared strings; the journal workbook uses the
// same part names, so both templates share this file.
const char* const kWorkbookRels = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/><Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/></Relationships>)";

// Cell formats: 0 plain, 1 title, 2 heading (bold, filled, framed), 3 data (framed, text
// format so that an index keeps its leading zero when typed in).
const char* const kStyles = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><fonts count="3"><font><sz val="10"/><name val="Arial"/><family val="2"/><charset val="204"/></font><font><b/><sz val="12"/><name val="Arial"/><family val="2"/><charset val="204"/></font><font><b/><sz val="10"/><name val="Arial"/><family val="2"/><charset val="204"/></font></fonts><fills count="3"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill><fill><patternFill patternType="solid"><fgColor rgb="FFDCE6F1"/><bgColor indexed="64"/></patternFill></fill></fills><borders count="2"><border><left/><right/><top/><bottom/><diagonal/></border><border><left style="thin"><color indexed="64"/></left><right style="thin"><color indexed="64"/></right><top style="thin"><color indexed="64"/></top><bottom style="thin"><color indexed="64"/></bottom><diagonal/></border></borders><cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs><cellXfs count="4"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/><xf numFmtId="0" fontId="1" fillId="0" borderId="0" xfId="0" applyFont="1" applyAlignment="1"><alignment horizontal="center" vertical="center"/></xf><xf numFmtId="0" fontId="2" fillId="2" borderId="1" xfId="0" applyFont="1" applyFill="1" applyBorder="1" applyAlignment="1"><alignment horizontal="center" vertical="center" wrapText="1"/></xf><xf numFmtId="49" fontId="0" fillId="0" borderId="1" xfId="0" applyNumberFormat="1" applyBorder="1" applyAlignment="1"><alignment vertical="top" wrapText="1"/></xf></cellXfs><cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles></styleSheet>)";

// The frozen pane with ySplit 2 keeps the title and heading rows in view while scrolling from A3.
// Row 1 uses format 1 with shared string 0 and is merged across A1:E1. Row 2 uses format 2 with
// strings 1 to 5. Row 3 holds empty cells in format 3: this is the style row.
const char* const kSheet = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><dimension ref="A1:E3"/><sheetViews><sheetView tabSelected="1" workbookViewId="0"><pane ySplit="2" topLeftCell="A3" activePane="bottomLeft" state="frozen"/></sheetView></sheetViews><sheetFormatPr defaultRowHeight="12.75"/><cols><col min="1" max="1" width="40" customWidth="1"/><col min="2" max="2" width="10" customWidth="1"/><col min="3" max="3" width="60" customWidth="1"/><col min="4" max="4" width="25" customWidth="1"/><col min="5" max="5" width="35" customWidth="1"/></cols><sheetData><row r="1" ht="22" customHeight="1"><c r="A1" s="1" t="s"><v>0</v></c><c r="B1" s="1"/><c r="C1" s="1"/><c r="D1" s="1"/><c r="E1" s="1"/></row><row r="2" ht="18" customHeight="1"><c r="A2" s="2" t="s"><v>1</v></c><c r="B2" s="2" t="s"><v>2</v></c><c r="C2" s="2" t="s"><v>3</v></c><c r="D2" s="2" t="s"><v>4</v></c><c r="E2" s="2" t="s"><v>5</v></c></row><row r="3"><c r="A3" s="3"/><c r="B3" s="3"/><c r="C3" s="3"/><c r="D3" s="3"/><c r="E3" s="3"/></row></sheetData><mergeCells count="1"><mergeCell ref="A1:E1"/></mergeCells><pageMargins left="0.5" right="0.5" top="0.75" bottom="0.75" header="0.3" footer="0.3"/><pageSetup paperSize="9" orientation="landscape"/></worksheet>)";

// The headings live in the shared string table, where every reader looks for texts.
const char* const kSharedStrings = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="6" uniqueCount="6"><si><t>Список получателей (экспорт начинается с 3 строки)</t></si><si><t>Получатель</t></si><si><t>Индекс</t></si><si><t>Адрес</t></si><si><t>Группа</t></si><si><t>Примечание</t></si></sst>)";

// Same as kWorkbook except for the sheet name.
const char* const kJournalWorkbook = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><bookViews><workbookView activeTab="0"/></bookViews><sheets><sheet name="Журнал" sheetId="1" r:id="rId1"/></sheets></workbook>)";

// Same layout as kSheet over eight columns. The headings in H2 refer to strings 1 to 8, and the
// title is merged across A1:H1.
const char* const kJournalSheet = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><dimension ref="A1:H3"/><sheetViews><sheetView tabSelected="1" workbookViewId="0"><pane ySplit="2" topLeftCell="A3" activePane="bottomLeft" state="frozen"/></sheetView></sheetViews><sheetFormatPr defaultRowHeight="12.75"/><cols><col min="1" max="1" width="12" customWidth="1"/><col min="2" max="2" width="40" customWidth="1"/><col min="3" max="3" width="10" customWidth="1"/><col min="4" max="4" width="55" customWidth="1"/><col min="5" max="5" width="9" customWidth="1"/><col min="6" max="6" width="11" customWidth="1"/><col min="7" max="7" width="30" customWidth="1"/><col min="8" max="8" width="17" customWidth="1"/></cols><sheetData><row r="1" ht="22" customHeight="1"><c r="A1" s="1" t="s"><v>0</v></c><c r="B1" s="1"/><c r="C1" s="1"/><c r="D1" s="1"/><c r="E1" s="1"/><c r="F1" s="1"/><c r="G1" s="1"/><c r="H1" s="1"/></row><row r="2" ht="18" customHeight="1"><c r="A2" s="2" t="s"><v>1</v></c><c r="B2" s="2" t="s"><v>2</v></c><c r="C2" s="2" t="s"><v>3</v></c><c r="D2" s="2" t="s"><v>4</v></c><c r="E2" s="2" t="s"><v>5</v></c><c r="F2" s="2" t="s"><v>6</v></c><c r="G2" s="2" t="s"><v>7</v></c><c r="H2" s="2" t="s"><v>8</v></c></row><row r="3"><c r="A3" s="3"/><c r="B3" s="3"/><c r="C3" s="3"/><c r="D3" s="3"/><c r="E3" s="3"/><c r="F3" s="3"/><c r="G3" s="3"/><c r="H3" s="3"/></row></sheetData><mergeCells count="1"><mergeCell ref="A1:H1"/></mergeCells><pageMargins left="0.5" right="0.5" top="0.75" bottom="0.75" header="0.3" footer="0.3"/><pageSetup paperSize="9" orientation="landscape"/></worksheet>)";

// The title at index 0, then the eight headings in column order A to H, matching the <v> indices
// used in kJournalSheet.
const char* const kJournalStrings = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="9" uniqueCount="9"><si><t>Журнал отправлений</t></si><si><t>Дата</t></si><si><t>Получатель</t></si><si><t>Индекс</t></si><si><t>Адрес</t></si><si><t>Конверт</t></si><si><t>Вид</t></si><si><t>Отправитель</t></si><si><t>ШПИ</t></si></sst>)";

// Adds one deflated entry at the best compression level. Returns false if the entry cannot be
// opened, if the write is short, or if the archive reports an error once the entry is closed.
bool addEntry(QuaZip& zip, const char* name, const char* text)
{
    // The entry itself is created only when this file is opened in the archive.
    QuaZipFile file(&zip);
    // A fixed time keeps the file the same from build to build.
    QuaZipNewInfo info(QString::fromLatin1(name));
    info.dateTime = QDateTime(QDate(2020, 1, 1), QTime(0, 0));
    // No password is given; the method and level are zlib's deflate settings.
    if (!file.open(QIODevice::WriteOnly, info, nullptr, 0, Z_DEFLATED, Z_BEST_COMPRESSION))
        return false;
    const QByteArray bytes(text);
    // Comparing the written length with the text length catches a short write.
    const bool ok = file.write(bytes) == bytes.size();
    file.close();
    // The error is read after close, because closing finishes the entry and any failure there only
    // shows up then.
    return ok && file.getZipError() == ZIP_OK;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    // Accepts exactly one argument, or two when the second is "journal". Anything else prints the
    // usage and exits with 2.
    if (argc != 2 && !(argc == 3 && QByteArray(argv[2]) == "journal")) {
        err << "usage: makeexporttemplate OUTPUT.xlsx [journal]\n";
        return 2;
    }
    // Three arguments can only get here with argv[2] equal to "journal", so the count alone
    // decides.
    const bool journal = argc == 3;
    const QString output = QString::fromLocal8Bit(argv[1]);
    // The whole archive is built in memory first, so a failure while building never touches the
    // output file.
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        // The zip is declared after the buffer, so it is destroyed first and never writes into a
        // dead buffer.
        QuaZip zip(&buffer);
        if (!zip.open(QuaZip::mdCreate))
            return 1;
        // The && chain stops at the first entry that fails. The rels and styles parts are the same
        // for both templates; only the workbook, strings and sheet are swapped.
        const bool ok =
            addEntry(zip, "[Content_Types].xml", kContentTypes) &&
            addEntry(zip, "_rels/.rels", kRootRels) &&
            addEntry(zip, "xl/workbook.xml", journal ? kJournalWorkbook : kWorkbook) &&
            addEntry(zip, "xl/_rels/workbook.xml.rels", kWorkbookRels) &&
            addEntry(zip, "xl/styles.xml", kStyles) &&
            addEntry(zip, "xl/sharedStrings.xml", journal ? kJournalStrings : kSharedStrings) &&
            addEntry(zip, "xl/worksheets/sheet1.xml", journal ? kJournalSheet : kSheet);
        // Closing writes the archive's central directory; it happens before ok is checked, so the
        // zip is closed on both paths.
        zip.close();
        if (!ok) {
            err << "cannot build the workbook\n";
            return 1;
        }
    }
    // QSaveFile writes to a temporary file and replaces the output only on commit, so an existing
    // template survives any failure.
    QSaveFile file(output);
    // A short write also counts as a failure, not just a refused open or commit.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        err << "cannot write " << output << ": " << file.errorString() << "\n";
        return 1;
    }
    return 0;
}
