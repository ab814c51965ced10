/*
 * Keeps a report's bands and finds their elements by name, taking the first match in band order.
 * The setters go through requireElement, which throws std::logic_error for an unknown name.
 * loadPicture reads the file through PictureFile before it changes the element.
 */
#include "report/report.h"

#include "report/picturefile.h"

#include <QFileInfo>

#include <stdexcept>

ReportBand& Report::addBand(ReportBand::Type type, double height)
{
    ReportBand band;
    band.type = type;
    band.height = height;
    m_bands.append(band);
    // The reference points into m_bands, so a later addBand may reallocate the list and leave it
    // dangling.
    return m_bands.last();
}

bool Report::addElement(ReportBand::Type type, const ReportElement& element)
{
    // Only the first band of the type is searched. An element of the same name there is replaced
    // in place and keeps its drawing position; otherwise the new one goes last and is drawn over
    // the others.
    for (ReportBand& band : m_bands) {
        if (band.type != type)
            continue;
        for (ReportElement& existing : band.elements) {
            if (existing.name == element.name) {
                existing = element;
                return true;
            }
        }
        band.elements.append(element);
        return true;
    }
    return false;
}

void Report::removeElement(const QString& name)
{
    for (ReportBand& band : m_bands) {
        // Every band is searched, so the name is removed from each band that holds it.
        band.elements.removeIf(
            [&name](const ReportElement& element) { return element.name == name; });
    }
}

const ReportBand* Report::band(ReportBand::Type type) const
{
    for (const ReportBand& band : m_bands) {
        if (band.type == type)
            return &band;
    }
    return nullptr;
}

ReportElement* Report::element(const QString& name)
{
    for (ReportBand& band : m_bands) {
        for (ReportElement& element : band.elements) {
            if (element.name == name)
                return &element;
        }
    }
    return nullptr;
}

const ReportElement* Report::element(const QString& name) const
{
    // The non-const lookup changes nothing, so casting away const lets both overloads share one
    // search.
    return const_cast<Report*>(this)->element(name);
}

ReportElement& Report::requireElement(const QString& name)
{
    ReportElement* found = element(name);
    // A wrong name is a programming error in a built-in report, not a user condition.
    if (!found)
        throw std::logic_error("report " + m_name.toStdString() + " has no element " +
                               name.toStdString());
    return *found;
}

void Report::setTextColor(const QString& element, const QColor& color)
{
    requireElement(element).color = color;
}

void Report::setTextHook(const QString& element, ReportElement::TextHook hook)
{
    requireElement(element).textHook = std::move(hook);
}

void Report::setPicture(const QString& element, const QImage& picture)
{
    requireElement(element).picture = picture;
}

bool Report::loadPicture(const QString& element, const QString& fileName, QString* error)
{
    ReportElement& target = requireElement(element);
    QString reason;
    const QImage picture = PictureFile::read(fileName, &reason);
    // The element is assigned only after a successful read, so on failure it keeps its current
    // picture.
    if (picture.isNull()) {
        if (error)
            *error = QStringLiteral("Не удалось загрузить рисунок «%1»: %2.")
                         .arg(QFileInfo(fileName).absoluteFilePath(), reason);
        return false;
    }
    target.picture = picture;
    return true;
}
