#pragma once

#include <QDialog>

class QTextEdit;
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
    void setText(const QString& text);
    // How a line of the text is aligned (every line is centred).
    Qt::Alignment lineAlignment(int line) const;
    QTimer* Timer1() const { return m_timer; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QTextEdit* m_memo;
    QTimer* m_timer;
};
