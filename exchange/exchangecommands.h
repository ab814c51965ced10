#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QFileDialog;
class QProgressBar;
class QWidget;
class TDM;
class TFormPrimerIn;

// The main window's "Импорт" and "Экспорт" commands. The example window and the open dialog
// are made at the first import and kept for the rest of the run: the program starts without
// them. Shows its own failures through the Prompter.
class ExchangeCommands : public QObject
{
    Q_OBJECT

public:
    ExchangeCommands(TDM* dm, QWidget* window, QProgressBar* progress, const QString& baseFolder,
                     QObject* parent = nullptr);
    ~ExchangeCommands() override;

    TFormPrimerIn* FormPrimerIn();

    void N3Click();  // import
    void N45Click(); // export

    // Seams: how the example window is shown (exec by default), how the import file is
    // chosen (the open dialog by default; empty means cancelled) and where exports go
    // (the user's documents folder by default).
    void setExampleRunner(std::function<void(TFormPrimerIn&)> runner);
    void setFileChooser(std::function<QString()> chooser);
    void setExportFolder(const QString& folder) { m_exportFolder = folder; }

    QString templatePath() const;
    QString exportFolder() const;
    // The last export's file; empty when nothing was written.
    QString lastExport() const { return m_lastExport; }

private:
    QString chooseImportFile();
    QFileDialog* openDialog();
    void importFile(const QString& fileName);
    void keepResponsive();

    TDM* m_dm;
    QWidget* m_window;
    QProgressBar* m_progress;
    QFileDialog* m_openDialog = nullptr;
    QString m_baseFolder;
    QString m_exportFolder;
    QString m_lastExport;
    TFormPrimerIn* m_primerIn = nullptr;
    std::function<void(TFormPrimerIn&)> m_exampleRunner;
    std::function<QString()> m_fileChooser;
};
