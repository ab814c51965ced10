#pragma once

#include <QByteArray>

struct ReportTemplate;
struct TemplateElement;
class QJsonObject;

// Writes the template file format (see templateformat.md): UTF-8 JSON, indented.
class TemplateWriter
{
public:
    static QByteArray write(const ReportTemplate& report);
    // One element as the file holds it (the designer's clipboard uses the same form).
    static QJsonObject elementObject(const TemplateElement& element);
};
