#pragma once

#include <QMainWindow>

class QComboBox;
class QFileDialog;
class QLabel;
class QPlainTextEdit;
class TDM;
class TFormPoka;

// The main window: the recipient list and every command of the program.
class TFormVozaziz : public QMainWindow
{
    Q_OBJECT

public:
    explicit TFormVozaziz(QWidget* parent = nullptr);
    ~TFormVozaziz() override;

    // Creation step: base folder, initial state, fonts and the footer text. Touches no table.
    void FormCreate();
    void setDataModule(TDM* dm) { m_dm = dm; }
    void setFarewell(TFormPoka* farewell) { m_farewell = farewell; }

    QString baseFolder() const { return m_baseFolder; }
    QFileDialog* importDialog() const { return m_importDialog; }
    QLabel* sLabelInfo() const { return m_labelInfo; }
    QPlainTextEdit* Memo1() const { return m_memo; }
    QComboBox* sComboBoxGruppa() const { return m_comboGruppa; }

    // State carried from the envelope type dialog to the layouts and the log.
    QString razmer;
    bool komu = false;
    bool otkogo = false;
    bool info = true;
    bool metftp = false;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormShow();
    void FormCloseQuery();
    void FormClose();
    void registerFonts();

    TDM* m_dm = nullptr;
    TFormPoka* m_farewell = nullptr;
    QString m_baseFolder;
    bool m_shown = false;
    bool m_closing = false;

    QLabel* m_labelInfo;
    QPlainTextEdit* m_memo;
    QComboBox* m_comboGruppa;
    QFileDialog* m_importDialog;
};
