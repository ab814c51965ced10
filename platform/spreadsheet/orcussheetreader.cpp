/*
 * Reads a spreadsheet package into a SheetData through liborcus, guarded by the checks in
 * ZipPackage. It inspects the archive against the limits, confirms that its kind matches the
 * requested format, and repacks it; for .xlsx, relationship parts and XML parts are rewritten on
 * the way. An orcus import filter then feeds an OrcusSheetFactory. Every failure returns false
 * with a Russian message and an empty sheet.
 */
#include "platform/spreadsheet/orcussheetreader.h"

#include "platform/spreadsheet/inlinestringcells.h"
#include "platform/spreadsheet/orcussheetfactory.h"
#include "platform/spreadsheet/relationshiptargets.h"
#include "platform/spreadsheet/sheetdata.h"
#include "platform/spreadsheet/sheetreaderror.h"
#include "platform/spreadsheet/zippackage.h"

#include <orcus/orcus_ods.hpp>
#include <orcus/orcus_xlsx.hpp>

#include <exception>
#include <memory>

bool OrcusSheetReader::read(const QByteArray& bytes, Format format, const ReadLimits& limits,
                            SheetData* sheet, QString* error)
{
    // Cleared first, so that an early refusal never leaves the cells of an earlier read.
    sheet->clear();
    // Orcus unpacks each part whole: look at the package first.
    ZipPackage::Kind kind = ZipPackage::Kind::Other;
    if (!ZipPackage::inspect(bytes, limits, &kind, error))
        return false;
    const ZipPackage::Kind wanted =
        format == Format::Xlsx ? ZipPackage::Kind::Xlsx : ZipPackage::Kind::Ods;
    // A package of the other format is refused rather than read with the wrong filter.
    if (kind != wanted) {
        *error = format == Format::Xlsx ? QStringLiteral("это не книга Excel (.xlsx)")
                                        : QStringLiteral("это не таблица OpenDocument (.ods)");
        return false;
    }
    // Parts of an .xlsx that liborcus would silently read as empty are put in a form it
    // reads on the way.
    InlineStringCells inlineCells(limits.maxCellChars);
    ZipPackage::EntryFilter filter;
    if (format == Format::Xlsx) {
        filter = [&inlineCells](const QString& name, QByteArray* contents) {
            if (RelationshipTargets::isRelationshipPart(name))
                RelationshipTargets::makeRelative(name, *contents, contents);
            else if (name.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
                inlineCells.rewrite(*contents, contents);
        };
    }
    QByteArray repacked;
    if (!ZipPackage::repack(bytes, limits, &repacked, error, filter))
        return false;
    try {
        OrcusSheetFactory factory(sheet, limits, &inlineCells);
        // This local filter shadows the entry filter above; from here on only the import filter is
        // used.
        std::unique_ptr<orcus::iface::import_filter> filter;
        if (format == Format::Xlsx)
            filter = std::make_unique<orcus::orcus_xlsx>(&factory);
        else
            filter = std::make_unique<orcus::orcus_ods>(&factory);
        // Orcus reads the repacked bytes, never the original ones.
        filter->read_stream(std::string_view(repacked.constData(), size_t(repacked.size())));
        return true;
    } catch (const SheetReadError& e) {
        *error = e.message();
    } catch (const std::bad_alloc&) {
        *error = QStringLiteral("книга слишком велика для чтения");
    } catch (const std::exception& e) {
        *error = QStringLiteral("книга повреждена и не может быть прочитана (%1)")
                     .arg(QString::fromUtf8(e.what()).left(200));
    }
    // Cleared again, because the factory may have stored cells before the exception was thrown.
    sheet->clear();
    return false;
}
