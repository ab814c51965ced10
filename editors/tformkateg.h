#pragma once

#include <QDialog>

class Cursor;
class CursorGridView;
class QLineEdit;

// The groups dialog: the list of group names recipients can be filed under.
class TFormKateg : public QDialog
{
    Q_OBJECT

public:
    explicit TFormKateg(Cursor* kateg, QWidget* parent = nullptr);

    void sButton2Click(); // add
    void sButton1Click(); // delete
    void sButton4Click(); // save and close

protected:
    void showEvent(QShowEvent* event) override;

private:
    Cursor* m_kateg;
    CursorGridView* m_grid;
    QLineEdit* m_name;
};
