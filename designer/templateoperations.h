#pragma once

#include "templates/reporttemplate.h"
#include "templates/templatereader.h"

#include <QString>
#include <QStringList>

#include <functional>

class ApplicationPrinter;
class QDialog;
class QWidget;
class TDM;
class TemplateDesigner;
class TemplatePreviewDialog;

// What the envelope type dialog, the print run and the main window do with designer
// templates:
//   templateNames()      the "*.fr3" files of the base folder, in the file system's order;
//   design(path)         open the designer modally on that file (N8Click: the first one);
//   show(path)           lay the template out over "RDS_REPORT_HEADER" (the recipients
//                        passing the filter in force) and "RDS_REPORT_MYDATA" (the current
//                        sender) and open the preview modally; returns when it is closed.
// A missing file is an empty template without any message; a broken one is reported through
// the Prompter with the file and the problem, and the file is left as it is.
class TemplateOperations
{
public:
    // Runs a modal window; tests replace it to drive the window instead of exec().
    using DialogRunner = std::function<int(QDialog& dialog)>;

    TemplateOperations(TDM& tdm, ApplicationPrinter& printer, const QString& baseFolder);

    const QString& baseFolder() const { return m_baseFolder; }
    QStringList templateNames() const;
    // baseFolder + "/" + name.
    QString templatePath(const QString& name) const;

    void design(const QString& templatePath, QWidget* parent);
    // The main window's command: the first template the file system returns.
    void designFirst(QWidget* parent);
    void show(const QString& templatePath, QWidget* parent);

    void setDialogRunner(DialogRunner runner) { m_runner = std::move(runner); }

private:
    TDM& m_tdm;
    ApplicationPrinter& m_printer;
    QString m_baseFolder;
    DialogRunner m_runner;
};
