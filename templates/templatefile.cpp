/*
 * Wraps TemplateReader and TemplateWriter for their callers. Loading adds a check of datasets and
 * fields against TemplateDatasets. Saving goes through QSaveFile, so the old file stays in place
 * until the new one is fully written.
 */
#include "templates/templatefile.h"

#include "platform/outputfile.h"
#include "templates/reporttemplate.h"
#include "templates/templatechecker.h"
#include "templates/templatedatasets.h"
#include "templates/templatewriter.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

TemplateReader::Result TemplateFile::load(const QString& fileName, ReportTemplate* result,
                                          QString* error)
{
    const TemplateReader::Result read = TemplateReader::load(fileName, result, error);
    if (read != TemplateReader::Result::Loaded)
        return read;
    QString problem;
    // Only a template that read cleanly is checked. On an unknown name the result is reset to an
    // empty template, so the caller never keeps a partly valid one.
    if (!TemplateChecker::check(*result, TemplateDatasets::allFields(), &problem)) {
        if (error)
            *error =
                QStringLiteral("Шаблон «%1» не загружен: %2.")
                    .arg(QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath()), problem);
        *result = ReportTemplate();
        return TemplateReader::Result::Failed;
    }
    return read;
}

bool TemplateFile::save(const ReportTemplate& report, const QString& fileName, QString* error)
{
    // OutputFile::checkTarget fills *error itself when it refuses the path.
    if (!OutputFile::checkTarget(fileName, error))
        return false;
    const QString shown = QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath());
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("Не удалось сохранить шаблон «%1»: %2.")
                         .arg(shown, file.errorString());
        return false;
    }
    file.write(TemplateWriter::write(report));
    // commit() replaces the target only when every write succeeded, so a failed write also ends
    // here, leaving the old file untouched.
    if (!file.commit()) {
        if (error)
            *error = QStringLiteral("Не удалось сохранить шаблон «%1»: %2.")
                         .arg(shown, file.errorString());
        return false;
    }
    return true;
}
