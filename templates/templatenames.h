#pragma once

#include "templates/reporttemplate.h"

#include <QPageSize>
#include <QString>

// The words the file format uses for kinds and options, in one place for reader and writer.
namespace TemplateNames {

QString kind(TemplateElement::Kind kind);
bool kindFromName(const QString& name, TemplateElement::Kind* kind);

QString sizing(TemplateElement::Sizing sizing);
bool sizingFromName(const QString& name, TemplateElement::Sizing* sizing);

QString symbology(TemplateElement::Symbology symbology);
bool symbologyFromName(const QString& name, TemplateElement::Symbology* symbology);

QString alignment(Qt::Alignment alignment);
bool alignmentFromName(const QString& name, Qt::Alignment* alignment);

// Named papers: "A4" and so on; QPageSize::Custom for "custom" or an unknown name.
QPageSize::PageSizeId paperId(const QString& paper);
QStringList paperNames(); // the named papers, "custom" last

} // namespace TemplateNames
