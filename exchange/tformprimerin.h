#pragma once

#include <QDialog>

class QLabel;
class QToolButton;

// The example window shown before an import: a picture of the expected sheet layout and
// two buttons. Its result is Tag(): 0 when shown, 1 after "Загрузить".
class TFormPrimerIn : public QDialog
{
    Q_OBJECT

public:
    explicit TFormPrimerIn(QWidget* parent = nullptr);

    static QString caption();

    int Tag() const { return m_tag; }
    QLabel* Image1() const { return m_image; }
    QToolButton* sBitBtn1() const { return m_load; }
    QToolButton* sBitBtn2() const { return m_close; }

    void sBitBtn1Click(); // "Загрузить": result 1, close
    void sBitBtn2Click(); // "Закрыть": close only

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FormShow();

    int m_tag = 0;
    QLabel* m_image;
    QToolButton* m_load;
    QToolButton* m_close;
};
