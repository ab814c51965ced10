/*
 * Names the two template datasets and their readable fields, and wraps the data module's cursors
 * as row sources for the layouter. The constructor records the recipients cursor's current row and
 * suspends its bound controls. The destructor moves back to that row and resumes the controls, so
 * one object is meant to span a whole print.
 */
#include "templates/templatedatasets.h"

#include "data/cursor.h"
#include "data/tdm.h"
#include "templates/datasetrowsource.h"

QStringList TemplateDatasets::fields(const QString& dataset)
{
    if (dataset == header()) {
        // Stored fields, then the calculated ones of the record rules.
        return {QStringLiteral("Kod"),
                QStringLiteral("Name"),
                QStringLiteral("Kateg"),
                QStringLiteral("IndexPost"),
                QStringLiteral("Adres"),
                QStringLiteral("Prm"),
                QStringLiteral("MetPrint"),
                QStringLiteral("Otkogo"),
                QStringLiteral("MetOpis"),
                QStringLiteral("MetZakaz"),
                QStringLiteral("NamePrint"),
                QStringLiteral("NameOpis"),
                QStringLiteral("NameZakaz"),
                QStringLiteral("zero"),
                QStringLiteral("MetUvedomlenie"),
                QStringLiteral("MetPrintCheck"),
                QStringLiteral("MetOpisCheck"),
                QStringLiteral("MetzakazCheck"),
                QStringLiteral("MetUvedomlenieCheck"),
                QStringLiteral("Zakaz_Uvedomlenie")};
    }
    if (dataset == myData())
        return {QStringLiteral("Name"), QStringLiteral("IndexPost"), QStringLiteral("Adres")};
    // Any other name gets an empty list, so TemplateChecker rejects every reference into it.
    return {};
}

QHash<QString, QStringList> TemplateDatasets::allFields()
{
    QHash<QString, QStringList> result;
    for (const QString& name : names())
        result.insert(name, fields(name));
    return result;
}

// The row is stored as -1 when the cursor is closed, and that value makes the destructor skip the
// move back.
TemplateDatasets::TemplateDatasets(Cursor& klient, Cursor& myData)
    : m_klient(klient), m_klientRow(klient.isOpen() ? klient.recNo() : -1),
      m_header(std::make_unique<DatasetRowSource>(klient, fields(header()))),
      m_myData(std::make_unique<DatasetRowSource>(myData, fields(TemplateDatasets::myData())))
{
    m_klient.disableControls();
    m_sources.insert(header(), m_header.get());
    m_sources.insert(TemplateDatasets::myData(), m_myData.get());
}

// Dereferences both cursors the data module returns; both must exist for the lifetime of this
// object.
TemplateDatasets::TemplateDatasets(TDM& tdm) : TemplateDatasets(*tdm.Klient(), *tdm.MyData()) {}

TemplateDatasets::~TemplateDatasets()
{
    // The stored row is checked against the current record count before moving. An exception from
    // the move is caught because, leaving the destructor, it would end the program.
    if (m_klient.isOpen() && m_klientRow >= 0 && m_klientRow < m_klient.recordCount()) {
        try {
            m_klient.moveTo(m_klientRow);
        } catch (...) {
            // Only the current row is lost; the print itself is done.
        }
    }
    m_klient.enableControls();
}
