/*
 * Reads an .xlsx into a SheetData in two passes. The package is first checked and repacked, and a
 * filter rewrites parts on the way: absolute relationship targets, shared strings read ahead or
 * inline strings. The same filter reads the workbook and style parts into XlsxBookFacts. liborcus
 * then parses the repacked bytes through an OrcusSheetFactory that uses what the filter gathered,
 * so repack must finish before the parse. Any failure leaves the sheet empty and a Russian message
 * in *error.
 */
#include "spreadsheet/orcussheetreader.h"

#include "spreadsheet/inlinestringcells.h"
#include "spreadsheet/orcussheetfactory.h"
#include "spreadsheet/relationshiptargets.h"
#include "spreadsheet/sharedstringparts.h"
#include "spreadsheet/sheetdata.h"
#include "spreadsheet/sheetreaderror.h"
#include "spreadsheet/xlsxbookfacts.h"
#include "spreadsheet/zippackage.h"

#include <orcus/orcus_xlsx.hpp>

#include <exception>

bool OrcusSheetReader::read(const QByteArray& bytes, const ReadLimits& limits, SheetData* sheet,
                            QString* error, SharedStrings sharedStrings)
{
    sheet->clear();
    // Orcus unpacks each part whole: look at the package first.
    ZipPackage::Kind kind = ZipPackage::Kind::Other;
    if (!ZipPackage::inspect(bytes, limits, &kind, error))
        return false;
    if (kind != ZipPackage::Kind::Xlsx) {
        *error = QStringLiteral("это не книга Excel (.xlsx)");
        return false;
    }
    // Parts of an .xlsx that liborcus would silently read as empty are put in a form it
    // reads on the way; what it does not pass on (the active sheet, date formats) is read
    // from the parts here.
    InlineStringCells inlineCells(limits.maxCellChars);
    XlsxBookFacts facts;
    SharedStringParts stringParts;
    const bool readAhead = sharedStrings == SharedStrings::ReadAhead;
    // The filter returns true when it has replaced *contents; workbook and style parts are only
    // read, and go on unchanged.
    const auto filter = [&](const QString& name, QByteArray* contents) {
        if (RelationshipTargets::isRelationshipPart(name))
            return RelationshipTargets::makeRelative(name, *contents, contents);
        if (!name.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
            return false;
        if (name.endsWith(QLatin1String("/workbook.xml"), Qt::CaseInsensitive))
            facts.readWorkbook(*contents);
        else if (name.endsWith(QLatin1String("/styles.xml"), Qt::CaseInsensitive))
            facts.readStyles(*contents);
        else if (readAhead &&
                 name.endsWith(QLatin1String("sharedStrings.xml"), Qt::CaseInsensitive) &&
                 stringParts.takeOver(*contents, contents))
            return true;
        else
            return inlineCells.rewrite(*contents, contents);
        return false;
    };
    QByteArray repacked;
    // The filter runs during the repack, so facts, inline cells and string parts are all filled
    // before the factory uses them.
    if (!ZipPackage::repack(bytes, limits, &repacked, error, filter))
        return false;
    try {
        OrcusSheetFactory factory(sheet, limits, &inlineCells, &facts, &stringParts);
        orcus::orcus_xlsx xlsx(&factory);
        xlsx.read_stream(std::string_view(repacked.constData(), size_t(repacked.size())));
        return true;
    } catch (const SheetReadError& e) {
        *error = e.message();
    } catch (const std::bad_alloc&) {
        *error = QStringLiteral("книга слишком велика для чтения");
    } catch (const std::exception& e) {
        *error = QStringLiteral("книга повреждена и не может быть прочитана (%1)")
                     .arg(QString::fromUtf8(e.what()).left(200));
    }
    // Cells put before a failure are not kept.
    sheet->clear();
    return false;
}
