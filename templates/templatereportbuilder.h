#pragma once

#include <QString>

class Report;
struct ReportTemplate;

// Turns a designer template into a report of the engine: one detail band over the
// template's dataset, the elements in their drawing order.
class TemplateReportBuilder
{
public:
    // Picture files are found relative to templateFolder. False with *error in Russian when
    // a picture file cannot be read.
    static bool build(const ReportTemplate& source, const QString& templateFolder, Report* report,
                      QString* error);
};
