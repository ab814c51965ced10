#pragma once

#include <QDialog>

class Cursor;
class QLineEdit;
class QPushButton;

// "Введите пароль": the password that opens the information editor. Its result is Tag():
// 1 for the right password, 0 otherwise. A wrong password gives no message.
class TFormKol : public QDialog
{
    Q_OBJECT

public:
    explicit TFormKol(Cursor* id, QWidget* parent = nullptr);

    int Tag() const { return m_tag; }
    QLineEdit* sEdit1() const { return m_edit; }

    void sButtonOkClick();
    void sButton2Click();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormShow();
    void upgradeToHash(const QString& stored, const QString& typed);
    bool sEdit1KeyDown(int key, Qt::KeyboardModifiers modifiers);

    Cursor* m_id;
    QLineEdit* m_edit;
    int m_tag = 0;
};
