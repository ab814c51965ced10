#pragma once

#include <QDialog>

class Cursor;
class PictureBox;
class QTextEdit;
class TFormInfo;
class TFormKol;

// "О программе": the vendor's logo and the two texts of the settings row, read-only. A
// double-click on the logo asks for the password and opens the information editor.
class TFormAbout : public QDialog
{
    Q_OBJECT

public:
    explicit TFormAbout(Cursor* id, QWidget* parent = nullptr);

    void setPasswordDialog(TFormKol* dialog) { m_kol = dialog; }
    void setInformationEditor(TFormInfo* editor) { m_editor = editor; }

    PictureBox* DBImage1() const { return m_logo; }

    void DBImage1DblClick();
    void sBitBtn1Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void loadTexts();

    Cursor* m_id;
    PictureBox* m_logo;
    QTextEdit* m_name;
    QTextEdit* m_soft;
    TFormKol* m_kol = nullptr;
    TFormInfo* m_editor = nullptr;
};
