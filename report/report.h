#pragma once

#include "report/reportband.h"
#include "report/reportpagesetup.h"

#include <QList>
#include <QString>

// A fixed report definition: page, bands and their elements. Element properties may be
// changed at run time; the change shows in the next layout (print or preview).
class Report
{
public:
    explicit Report(const QString& name = QString()) : m_name(name) {}

    const QString& name() const { return m_name; }

    ReportPageSetup& page() { return m_page; }
    const ReportPageSetup& page() const { return m_page; }

    // The named row source whose rows drive the detail band.
    void setDetailSource(const QString& source) { m_detailSource = source; }
    const QString& detailSource() const { return m_detailSource; }

    ReportBand& addBand(ReportBand::Type type, double height);
    // Adds an element to the first band of that type, or replaces the element of the same
    // name there; false when the report has no such band.
    bool addElement(ReportBand::Type band, const ReportElement& element);
    // Removes the named element from whichever band holds it.
    void removeElement(const QString& name);
    const QList<ReportBand>& bands() const { return m_bands; }
    const ReportBand* band(ReportBand::Type type) const;

    // Elements by name across all bands; nullptr when there is none.
    ReportElement* element(const QString& name);
    const ReportElement* element(const QString& name) const;

    void setTextColor(const QString& element, const QColor& color);
    void setTextHook(const QString& element, ReportElement::TextHook hook);
    // Loads a picture file into a picture element. On failure the element keeps its picture
    // and *error says, in Russian, which file could not be read and why.
    bool loadPicture(const QString& element, const QString& fileName, QString* error);
    void setPicture(const QString& element, const QImage& picture);

private:
    ReportElement& requireElement(const QString& name);

    QString m_name;
    ReportPageSetup m_page;
    QString m_detailSource;
    QList<ReportBand> m_bands;
};
