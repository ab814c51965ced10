#pragma once

#include "report/reportlayouter.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

class Cursor;
class DatasetRowSource;
class TDM;

// The two datasets every template may use, over the shared cursors of the data module:
// "RDS_REPORT_HEADER" walks the recipients passing the filter in force, in the table's
// order; "RDS_REPORT_MYDATA" is the current sender row, with Name, IndexPost and Adres only.
// While an object lives the recipients' bound controls are suspended; on destruction the
// recipients cursor returns to the row that was current.
class TemplateDatasets
{
public:
    static QString header() { return QStringLiteral("RDS_REPORT_HEADER"); }
    static QString myData() { return QStringLiteral("RDS_REPORT_MYDATA"); }
    static QStringList names() { return {header(), myData()}; }
    // The fields a template may name, per dataset.
    static QStringList fields(const QString& dataset);
    static QHash<QString, QStringList> allFields();

    TemplateDatasets(Cursor& klient, Cursor& myData);
    explicit TemplateDatasets(TDM& tdm);
    ~TemplateDatasets();

    const ReportLayouter::Sources& sources() const { return m_sources; }

private:
    Cursor& m_klient;
    int m_klientRow;
    std::unique_ptr<DatasetRowSource> m_header;
    std::unique_ptr<DatasetRowSource> m_myData;
    ReportLayouter::Sources m_sources;
};
