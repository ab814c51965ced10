/*
 * Helpers that give hand-placed dialogs one look: a fixed-size dialog with a pixel-sized font, a
 * filled background, centring on a screen, coloured labels at given points, icon buttons, and
 * password boxes masked with an asterisk. The masking style is built once and shared by every
 * password box.
 */
#include "controls/dialoglook.h"

#include <QDialog>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProxyStyle>
#include <QScreen>
#include <QToolButton>

namespace {

// The application's own style, but masking passwords with "*" rather than the platform's dot.
class StarMaskStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return u'*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// QPointer turns null if the application deletes the style, so a later call builds a new one
// rather than returning a dangling pointer.
QStyle* starMaskStyle()
{
    // One for the whole run, owned by the application, shared by every password box.
    static QPointer<QStyle> style;
    if (!style) {
        style = new StarMaskStyle;
        // Parented to the application, the style is deleted with it.
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

} // namespace

namespace DialogLook {

void makeFixedDialog(QDialog* dialog, int width, int height)
{
    // Without maximise or minimise hints, only the title, system menu and close button are
    // offered, to suit the fixed size.
    dialog->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    dialog->setFixedSize(width, height);
    // The pixel layout is drawn for this font, as in the main window.
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    dialog->setFont(font);
    dialog->setSizeGripEnabled(false);
}

void fillBackground(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

void centreOnScreen(QWidget* window)
{
    // A window with no screen yet falls back to the primary screen. With no screen at all, nothing
    // moves.
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The frame includes the window decorations, so the whole window, title bar included, is
    // centred.
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

QLabel* label(QWidget* parent, const QString& text, int x, int y)
{
    auto* result = new QLabel(text, parent);
    QPalette palette = result->palette();
    palette.setColor(QPalette::WindowText, kLabelText);
    result->setPalette(palette);
    // With no layout, the label is sized to its text before it is placed by hand.
    result->adjustSize();
    result->move(x, y);
    return result;
}

QToolButton* pictureButton(QWidget* parent, const QString& objectName, const QString& icon,
                           const QString& hint, int x, int y)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    // A 40-pixel button around a 32-pixel icon leaves 4 pixels on each side.
    button->setGeometry(x, y, 40, 40);
    button->setIcon(QIcon(QStringLiteral(":/icons/") + icon));
    button->setIconSize(QSize(32, 32));
    button->setAutoRaise(true);
    button->setToolTip(hint);
    // The button has no text, so the hint also serves as its accessible name.
    button->setAccessibleName(hint);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

void maskPassword(QLineEdit* box)
{
    box->setEchoMode(QLineEdit::Password);
    box->setStyle(starMaskStyle());
}

} // namespace DialogLook
