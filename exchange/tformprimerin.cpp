/*
 * Builds the fixed-size example dialog by hand: the drawn layout picture on a label fills the top,
 * and two icon buttons sit below it. The dialog's Tag is reset each time it is shown and is set to
 * 1 only by the load button before it closes.
 */
#include "exchange/tformprimerin.h"

#include "exchange/importlayoutpicture.h"

#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QScreen>
#include <QToolButton>

namespace {

// Makes a flat 40 x 40 button with a 32-pixel icon loaded from :/icons/<icon>.svg at the given
// spot.
QToolButton* pictureButton(QWidget* parent, const QString& objectName, const QString& icon,
                           const QString& hint, int x, int y)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setGeometry(x, y, 40, 40);
    button->setToolTip(hint);
    button->setAutoRaise(true);
    button->setIconSize(QSize(32, 32));
    // The pictures are compiled in by the resources library.
    button->setIcon(QIcon(QStringLiteral(":/icons/") + icon + QStringLiteral(".svg")));
    return button;
}

} // namespace

TFormPrimerIn::TFormPrimerIn(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FormPrimerIn"));
    setWindowTitle(caption());
    // Fixed border with the system menu and the minimise button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // The picture takes 545 rows and the buttons at y 555 are 40 tall, leaving the 602-pixel
    // height a small bottom margin.
    setFixedSize(770, 602);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, QColor(0xF4, 0xF9, 0xFE));
    setPalette(palette);

    m_image = new QLabel(this);
    m_image->setObjectName(QStringLiteral("Image1"));
    m_image->setGeometry(0, 0, 768, 545);
    m_image->setPixmap(ImportLayoutPicture::draw());

    m_load = pictureButton(this, QStringLiteral("sBitBtn1"), QStringLiteral("add"),
                           QStringLiteral("Загрузить"), 558, 555);
    m_close = pictureButton(this, QStringLiteral("sBitBtn2"), QStringLiteral("close"),
                            QStringLiteral("Закрыть"), 687, 555);
    connect(m_load, &QToolButton::clicked, this, &TFormPrimerIn::sBitBtn1Click);
    connect(m_close, &QToolButton::clicked, this, &TFormPrimerIn::sBitBtn2Click);
    m_load->setFocusPolicy(Qt::StrongFocus);
    m_close->setFocusPolicy(Qt::StrongFocus);
    // Focus starts on the load button, so pressing Space when the dialog opens presses it.
    m_load->setFocus();
}

QString TFormPrimerIn::caption()
{
    return QStringLiteral("Пример оформления файла для загрузки из Excel ");
}

void TFormPrimerIn::showEvent(QShowEvent* event)
{
    FormShow();
    QDialog::showEvent(event);
}

void TFormPrimerIn::FormShow()
{
    // Clearing the tag on every show keeps a load chosen last time from counting again; the move
    // is skipped when there is no primary screen.
    m_tag = 0;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void TFormPrimerIn::sBitBtn1Click()
{
    m_tag = 1;
    close();
}

void TFormPrimerIn::sBitBtn2Click()
{
    close();
}
