#pragma once

#include <QDialog>

class Cursor;
class GroupLookupBox;
class QLineEdit;
class QPlainTextEdit;
class TFormKateg;

// The recipient editor: edits the current row of the shared recipients cursor in place.
// Saving stores the row when something changed (a new row always); any other close drops
// the pending insert or edit.
class TFormPoluch : public QDialog
{
    Q_OBJECT

public:
    TFormPoluch(Cursor* klient, Cursor* kateg, TFormKateg* groups, QWidget* parent = nullptr);

    void sButton4Click(); // save and close
    void sButton1Click(); // groups dialog
    void FormClose();

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    Cursor* m_klient;
    TFormKateg* m_groups;
    QPlainTextEdit* m_name;
    GroupLookupBox* m_group;
    QLineEdit* m_index;
    QPlainTextEdit* m_adres;
    QPlainTextEdit* m_prm;
};
