#pragma once

#include <QByteArray>
#include <QString>

struct ReportTemplate;

// Reads the template file format (see templateformat.md). Knows nothing of datasets or
// widgets: it checks the structure, the kinds and the ranges, and says in Russian what is
// wrong and where.
class TemplateReader
{
public:
    // Larger files are refused before parsing; a template with embedded pictures stays far below.
    static constexpr qint64 kMaxFileSize = 32 * 1024 * 1024;

    enum class Result
    {
        Loaded,
        Missing, // no such file: *result is an empty template, no error
        Failed   // *error names the file and the problem; *result is an empty template
    };

    // False with *error describing the problem (without the file name).
    static bool read(const QByteArray& data, ReportTemplate* result, QString* error);
    static Result load(const QString& fileName, ReportTemplate* result, QString* error);
};
