#pragma once

#include <QColor>
#include <QString>

class QDialog;
class QLabel;
class QLineEdit;
class QToolButton;
class QWidget;

// The common look of the address book dialogs: a fixed border, a given client size,
// centred on the screen, light panels and dark label text.
namespace DialogLook {

inline const QColor kBackground{0xF4, 0xF9, 0xFE};
inline const QColor kLabelText{0x24, 0x2C, 0x35};

// Fixed size, no resizing, no minimise/maximise/help buttons.
void makeFixedDialog(QDialog* dialog, int width, int height);
void fillBackground(QWidget* widget, const QColor& colour);
// Moves a top-level window to the centre of the screen it is on.
void centreOnScreen(QWidget* window);

QLabel* label(QWidget* parent, const QString& text, int x, int y);
// A password box: shown masked, one "*" per character.
void maskPassword(QLineEdit* box);
// A 40 x 40 picture button with a hint; icon is a name under the shared icon resources.
QToolButton* pictureButton(QWidget* parent, const QString& objectName, const QString& icon,
                           const QString& hint, int x, int y);

} // namespace DialogLook
