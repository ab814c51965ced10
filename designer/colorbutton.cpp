/*
 * A push button that shows its colour as its text and background, picks black or white lettering
 * by lightness, and emits colorChanged only when the colour dialog returns a valid colour that
 * differs from the current one.
 */
#include "designer/colorbutton.h"

#include <QColorDialog>

ColorButton::ColorButton(QWidget* parent) : QPushButton(parent)
{
    connect(this, &QPushButton::clicked, this, &ColorButton::choose);
    // Applies the initial black, so the text and style match the colour from the start.
    setColor(m_color);
}

void ColorButton::setColor(const QColor& color)
{
    m_color = color;
    // An invalid colour shows "нет" with no style.
    setText(color.isValid() ? color.name() : QStringLiteral("нет"));
    setStyleSheet(color.isValid()
                      ? QStringLiteral("background:%1;color:%2")
                            .arg(color.name(), color.lightness() > 128 ? QStringLiteral("black")
                                                                       : QStringLiteral("white"))
                      : QString());
}

void ColorButton::choose()
{
    const QColor chosen = QColorDialog::getColor(m_color, this, QStringLiteral("Цвет"));
    if (!chosen.isValid() || chosen == m_color)
        return;
    setColor(chosen);
    Q_EMIT colorChanged(chosen);
}
