#pragma once

#include "templates/templatereader.h"

#include <QString>

class Cursor;
struct ReportDocument;

// Loads a template file and lays it out over the two datasets: one band per recipient
// passing the filter in force, the current sender on every one.
class TemplateRenderer
{
public:
    // Missing: the document of an empty template (one blank page), no error. Failed: *error
    // names the file and the problem, *document is left empty.
    static TemplateReader::Result render(const QString& templatePath, Cursor& klient,
                                         Cursor& myData, ReportDocument* document, QString* error);
};
