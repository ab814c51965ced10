#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

struct ReportTemplate;

// Checks that a template names only datasets and fields that exist.
class TemplateChecker
{
public:
    // False with *error (Russian, without the file name) at the first unknown name.
    static bool check(const ReportTemplate& report, const QHash<QString, QStringList>& datasets,
                      QString* error);
};
