#pragma once

#include <QImage>
#include <QLabel>

class Cursor;

// A picture field of the current row, scaled proportionally into the box. Editable boxes
// take the clipboard keys: copy, cut and paste of the picture.
class PictureBox : public QLabel
{
    Q_OBJECT

public:
    PictureBox(Cursor* cursor, const QString& field, QWidget* parent = nullptr);

    void setEditable(bool editable);
    QImage picture() const { return m_picture; }
    void load();

Q_SIGNALS:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void showScaled();
    void store(const QByteArray& bytes);

    Cursor* m_cursor;
    QString m_field;
    QImage m_picture;
    bool m_editable = false;
};
