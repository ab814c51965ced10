#pragma once

#include <QDialog>

class ClickableLabel;
class Cursor;
class CursorGridView;
class QLineEdit;
class QPlainTextEdit;

// The sender dialog: the office's own return addresses and the choice of the default one.
// It has no close handler: a change left pending by the close box is stored by the next
// move on the senders cursor.
class TFormMyData : public QDialog
{
    Q_OBJECT

public:
    explicit TFormMyData(Cursor* myData, QWidget* parent = nullptr);

    void sButton4Click(); // add
    void sButton2Click(); // delete
    void sButton1Click(); // save and close
    void Shape1MouseUp(); // any button released over the default square
    void sLabel1Click();  // click on the default label or its "x"

protected:
    void showEvent(QShowEvent* event) override;

private:
    void toggleDefault();
    void loadMark();

    Cursor* m_myData;
    CursorGridView* m_grid;
    QPlainTextEdit* m_name;
    ClickableLabel* m_square;
};
