/*
 * Gathers the main window's colours and its font and palette helpers; the fonts are set in pixels,
 * not points, so text takes the same room whatever the screen's resolution.
 */
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QWidget>

// The main window's colours and fonts, in one place.
namespace UiStyle {

inline const QColor kPanelBackground{0xF4, 0xF9, 0xFE};
inline const QColor kFooterBackground{0xE2, 0xF2, 0xFA};
inline const QColor kText{0x24, 0x2C, 0x35};
inline const QColor kGreyText{0x80, 0x80, 0x80};

inline QFont font(const QString& family, int pixelSize, bool bold = false)
{
    QFont f(family);
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

inline QFont tahoma(int pixelSize)
{
    return font(QStringLiteral("Tahoma"), pixelSize);
}

inline QFont playBold(int pixelSize)
{
    return font(QStringLiteral("Play"), pixelSize, true);
}

inline void setTextColour(QWidget* widget, const QColor& colour)
{
    QPalette pal = widget->palette();
    pal.setColor(QPalette::WindowText, colour);
    // Both roles are set because labels draw with WindowText and edit boxes draw with Text.
    pal.setColor(QPalette::Text, colour);
    widget->setPalette(pal);
}

inline void setBackground(QWidget* widget, const QColor& colour)
{
    // Without autofill, a child widget does not paint its Window colour and its parent shows
    // through.
    widget->setAutoFillBackground(true);
    QPalette pal = widget->palette();
    pal.setColor(QPalette::Window, colour);
    widget->setPalette(pal);
}

} // namespace UiStyle
