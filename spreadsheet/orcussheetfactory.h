#pragma once

#include "spreadsheet/readlimits.h"

#include <orcus/spreadsheet/import_interface.hpp>

#include <memory>
#include <string>
#include <vector>

class InlineStringCells;
class SharedStringParts;
class SheetData;
class XlsxBookFacts;

// Receives what liborcus parses and keeps only the active sheet's cells, within the limits;
// every other sheet, style and formula is let go as it arrives. Shared-string numbers that
// `inlineCells` handed out read as its texts. `facts` name the active sheet (the first when
// they name none) and tell which cell formats show numbers as dates. The stand-ins of
// `sharedStrings` read as the texts of the parts they replaced.
class OrcusSheetFactory : public orcus::spreadsheet::iface::import_factory
{
public:
    OrcusSheetFactory(SheetData* sheet, const ReadLimits& limits,
                      const InlineStringCells* inlineCells = nullptr,
                      const XlsxBookFacts* facts = nullptr,
                      const SharedStringParts* sharedStrings = nullptr);
    ~OrcusSheetFactory() override;

    orcus::spreadsheet::iface::import_shared_strings* get_shared_strings() override;
    orcus::spreadsheet::iface::import_reference_resolver*
    get_reference_resolver(orcus::spreadsheet::formula_ref_context_t context) override;
    orcus::spreadsheet::iface::import_sheet* append_sheet(orcus::spreadsheet::sheet_t index,
                                                          std::string_view name) override;
    orcus::spreadsheet::iface::import_sheet* get_sheet(std::string_view name) override;
    orcus::spreadsheet::iface::import_sheet* get_sheet(orcus::spreadsheet::sheet_t index) override;
    void finalize() override {}

    class Strings;
    class Sheet;
    class Formula;
    class References;

private:
    std::unique_ptr<Strings> m_strings;
    std::unique_ptr<References> m_references;
    const XlsxBookFacts* m_facts;
    std::unique_ptr<Sheet> m_read;    // the sheet that is read
    std::unique_ptr<Sheet> m_ignored; // every other sheet
    std::string m_readName;
    orcus::spreadsheet::sheet_t m_readIndex = -1;
};
