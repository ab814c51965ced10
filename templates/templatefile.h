#pragma once

#include "templates/templatereader.h"

#include <QString>

struct ReportTemplate;

// Template files as the operations and the designer use them: reading checks the datasets
// and fields too; writing replaces the file only once the new content is complete.
class TemplateFile
{
public:
    static TemplateReader::Result load(const QString& fileName, ReportTemplate* result,
                                       QString* error);
    static bool save(const ReportTemplate& report, const QString& fileName, QString* error);
};
