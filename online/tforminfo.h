#pragma once

#include <QDialog>

#include <functional>

class Cursor;
class PasswordBinding;
class PictureBox;
class QLineEdit;
class QTabWidget;

// "Редактирование информации": every field of the settings row on two tabs. "Закрыть"
// stores a pending change; the close box stores nothing by itself.
class TFormInfo : public QDialog
{
    Q_OBJECT

public:
    // Asks for a picture file; empty when none was chosen.
    using PictureChooser = std::function<QString(QWidget* parent)>;

    TFormInfo(Cursor* id, Cursor* info, QWidget* parent = nullptr);

    void setPictureChooser(PictureChooser chooser) { m_chooser = std::move(chooser); }
    static const QString kPictureFilter;

    QTabWidget* sPageControl1() const { return m_pages; }
    PictureBox* logo() const { return m_logo; }

    void sBitBtn1Click();
    void sBitBtn2Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildAboutTab();
    QWidget* buildMailTab();
    QLineEdit* boundLine(QWidget* parent, const char* field, const char* objectName, int maxLength,
                         const QRect& geometry);

    Cursor* m_id;
    Cursor* m_info;
    QTabWidget* m_pages;
    PictureBox* m_logo = nullptr;
    PasswordBinding* m_password = nullptr;
    PictureChooser m_chooser;
};
