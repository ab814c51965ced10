#pragma once

#include <QColor>
#include <QPushButton>

// A button showing a colour; clicking it opens the colour dialog.
class ColorButton : public QPushButton
{
    Q_OBJECT

public:
    explicit ColorButton(QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    void setColor(const QColor& color);

Q_SIGNALS:
    void colorChanged(const QColor& color);

private:
    void choose();
    QColor m_color = Qt::black;
};
