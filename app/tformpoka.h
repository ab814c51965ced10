#pragma once

#include <QDialog>

class QPlainTextEdit;
class QTimer;

// The farewell box: no frame, shown modally for two seconds while the program ends.
class TFormPoka : public QDialog
{
    Q_OBJECT

public:
    explicit TFormPoka(QWidget* parent = nullptr);

    // Reads <baseFolder>/db/poka.txt into the box; the default text stays if it can't be read.
    void FormCreate(const QString& baseFolder);

    QString text() const;
    QTimer* Timer1() const { return m_timer; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPlainTextEdit* m_memo;
    QTimer* m_timer;
};
