/*
 * Edits the settings row on two tabs. The about tab binds the logo, the Soft and Name texts, the
 * editor password and three FTP fields in a collapsed group. The mail tab binds the SMTP fields
 * that the feedback mail reads. Ordinary fields are bound to m_id through FieldBinding, the
 * password through PasswordBinding and the logo through an editable PictureBox. Either close
 * button commits the password and refreshes both cursors, and the dialog closes only if that
 * succeeds; the load button replaces the logo from a file.
 */
#include "online/tforminfo.h"

#include "controls/dialoglook.h"
#include "controls/fieldbinding.h"
#include "data/cursor.h"
#include "online/passwordbinding.h"
#include "online/picturebox.h"
#include "platform/guardedcommand.h"
#include "platform/regularfile.h"

#include <QFileDialog>
#include <QGroupBox>
#include <QImage>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include <stdexcept>

// The chooser offers only bitmap files, though the check after reading accepts any format QImage
// can decode.
const QString TFormInfo::kPictureFilter = QStringLiteral("Bitmaps (*.bmp)");

namespace {

// A picture larger than this is no logo; it would only bloat the settings table.
constexpr qint64 kLogoLimit = 16 * 1024 * 1024;

// Puts the label 6 pixels left of the box and centres it on the box's height, using the size the
// label has once created. Example: for the mail box at 77,21 sized 200 by 21, a label 40 by 15
// lands at 31,24.
QLabel* labelBefore(QWidget* parent, const QString& text, const QRect& box)
{
    QLabel* label = DialogLook::label(parent, text, 0, 0);
    label->move(box.x() - 6 - label->width(), box.y() + (box.height() - label->height()) / 2);
    return label;
}

} // namespace

TFormInfo::TFormInfo(Cursor* id, Cursor* info, QWidget* parent)
    : QDialog(parent), m_id(id), m_info(info)
{
    setObjectName(QStringLiteral("FormInfo"));
    setWindowTitle(QStringLiteral("Редактирование информации"));
    DialogLook::makeFixedDialog(this, 624, 364);
    // sBitBtn2Click asks this chooser for the file, and an empty name means nothing was chosen.
    m_chooser = [](QWidget* owner) {
        return QFileDialog::getOpenFileName(owner, QString(), QString(), kPictureFilter);
    };

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("sPageControl1"));
    m_pages->setGeometry(0, 0, 624, 364);
    m_pages->addTab(buildAboutTab(), QStringLiteral("О программе"));
    m_pages->addTab(buildMailTab(), QStringLiteral("Настройки почты для обратной связи"));
}

QLineEdit* TFormInfo::boundLine(QWidget* parent, const char* field, const char* objectName,
                                int maxLength, const QRect& geometry)
{
    QLineEdit* box = FieldBinding::line(parent, m_id, QLatin1String(field),
                                        QLatin1String(objectName), maxLength);
    box->setGeometry(geometry);
    return box;
}

QWidget* TFormInfo::buildAboutTab()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("sTabSheet1"));
    DialogLook::fillBackground(page, DialogLook::kBackground);

    DialogLook::label(page, QStringLiteral("Логотип"), 24, 16);
    m_logo = new PictureBox(m_id, QStringLiteral("Logo"), page);
    m_logo->setObjectName(QStringLiteral("sDBImage1"));
    m_logo->setGeometry(24, 35, 265, 121);
    // Editable, so copy, cut and paste in this box change the logo directly, besides the load
    // button.
    m_logo->setEditable(true);
    m_logo->setFrameShape(QFrame::StyledPanel);

    auto* load = new QPushButton(QIcon(QStringLiteral(":/icons/add.svg")),
                                 QStringLiteral("Загрузить логотип"), page);
    load->setObjectName(QStringLiteral("sBitBtn2"));
    load->setGeometry(144, 4, 145, 25);
    load->setAutoDefault(false);
    connect(load, &QPushButton::clicked, this, &TFormInfo::sBitBtn2Click);

    DialogLook::label(page, QStringLiteral("О программе"), 320, 16);
    QPlainTextEdit* soft =
        FieldBinding::memo(page, m_id, QStringLiteral("Soft"), QStringLiteral("sDBMemo1"));
    soft->setGeometry(320, 35, 265, 121);
    DialogLook::label(page, QStringLiteral("О фирме"), 24, 159);
    QPlainTextEdit* firm =
        FieldBinding::memo(page, m_id, QStringLiteral("Name"), QStringLiteral("sDBMemo2"));
    firm->setGeometry(24, 178, 561, 102);
    for (QPlainTextEdit* memo : {soft, firm}) {
        memo->setLineWrapMode(QPlainTextEdit::NoWrap);
        memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    }

    DialogLook::label(page, QStringLiteral("Пароль в редактирование информации"), 24, 304);
    auto* password = new QLineEdit(page);
    password->setObjectName(QStringLiteral("sDBEdit1"));
    password->setGeometry(320, 301, 153, 21);
    password->setMaxLength(64);
    // Not bound through FieldBinding: PasswordBinding writes a hash into the field id only on
    // commit.
    m_password = new PasswordBinding(m_id, QStringLiteral("id"), password);

    // Kept for the settings row's FTP fields; the group is collapsed and so not visible.
    auto* ftp = new QGroupBox(QStringLiteral("Настройки FTP "), page);
    ftp->setObjectName(QStringLiteral("sGroupBox2"));
    ftp->setGeometry(319, 168, 2, 4);
    DialogLook::label(ftp, QStringLiteral("Имя FTP"), 8, 20);
    boundLine(ftp, "Ftpname", "sDBEditFtpName", 255, QRect(80, 17, 180, 21));
    DialogLook::label(ftp, QStringLiteral("Логин"), 8, 47);
    boundLine(ftp, "Ftplogin", "sDBEditFtpLogin", 255, QRect(80, 44, 180, 21));
    DialogLook::label(ftp, QStringLiteral("Пароль"), 8, 74);
    DialogLook::maskPassword(
        boundLine(ftp, "Ftppassword", "sDBEditFtpPassword", 255, QRect(80, 71, 180, 21)));

    auto* close =
        DialogLook::pictureButton(page, QStringLiteral("sBitBtn1"), QStringLiteral("close.svg"),
                                  QStringLiteral("Закрыть"), 545, 293);
    connect(close, &QToolButton::clicked, this, &TFormInfo::sBitBtn1Click);

    setTabOrder(load, soft);
    setTabOrder(soft, firm);
    setTabOrder(firm, password);
    setTabOrder(password, close);
    return page;
}

QWidget* TFormInfo::buildMailTab()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("sTabSheet2"));
    DialogLook::fillBackground(page, DialogLook::kBackground);

    auto* group = new QGroupBox(QStringLiteral("SMTP"), page);
    group->setObjectName(QStringLiteral("sGroupBox1"));
    group->setGeometry(150, 90, 291, 133);

    const QRect mailBox(77, 21, 200, 21), serverBox(77, 48, 200, 21);
    const QRect loginBox(77, 75, 116, 21), passBox(77, 102, 116, 21), portBox(209, 102, 68, 21);
    QLineEdit* mail = boundLine(group, "Email", "sDBEditEmail", 50, mailBox);
    QLineEdit* server = boundLine(group, "ServerSMTP", "sDBEditServer", 50, serverBox);
    QLineEdit* login = boundLine(group, "LoginSMTP", "sDBEditLogin", 20, loginBox);
    QLineEdit* pass = boundLine(group, "PassSMTP", "sDBEditPass", 20, passBox);
    DialogLook::maskPassword(pass);
    QLineEdit* port = boundLine(group, "PortSMTP", "sDBEditPort", 5, portBox);
    // The validator limits typing to 0 to 65535, and SmtpSender still refuses 0 as an unset port.
    port->setValidator(new QIntValidator(0, 65535, port));
    labelBefore(group, QStringLiteral("Почта"), mailBox);
    labelBefore(group, QStringLiteral("Сервер"), serverBox);
    labelBefore(group, QStringLiteral("Логин"), loginBox);
    labelBefore(group, QStringLiteral("Пароль"), passBox);
    DialogLook::label(group, QStringLiteral("Порт"), 227, 78);

    auto* close =
        DialogLook::pictureButton(page, QStringLiteral("sBitBtn3"), QStringLiteral("close.svg"),
                                  QStringLiteral("Закрыть"), 569, 289);
    // Closes like the first tab's button, through the same commit and refresh.
    connect(close, &QToolButton::clicked, this, &TFormInfo::sBitBtn1Click);

    setTabOrder(mail, server);
    setTabOrder(server, pass);
    // Tab goes from the server to the password and only then to the login.
    setTabOrder(pass, login);
    setTabOrder(login, port);
    setTabOrder(port, close);
    return page;
}

void TFormInfo::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    DialogLook::centreOnScreen(this);
    // Each showing starts on the first tab and reloads the password box; load keeps text the user
    // typed but has not committed.
    m_pages->setCurrentIndex(0);
    m_password->load();
}

void TFormInfo::sBitBtn1Click()
{
    // The password is committed first, so that its hash is in m_id's edit buffer before the
    // refresh. If any step throws, runGuarded reports failure and the dialog stays open.
    const bool stored = runGuarded(this, [this] {
        m_password->commit();
        m_info->refresh();
        m_id->refresh();
    });
    if (stored)
        accept();
}

void TFormInfo::sBitBtn2Click()
{
    const QString fileName = m_chooser(this);
    if (fileName.isEmpty())
        return;
    runGuarded(this, [&] {
        QByteArray bytes;
        QString reason;
        // Files over 16 MiB, that is 16,777,216 bytes, are refused as too large, and any other
        // failure to read names its reason.
        switch (RegularFile::read(fileName, kLogoLimit, &bytes, &reason)) {
        case RegularFile::Result::Read:
            break;
        case RegularFile::Result::TooLarge:
            throw std::runtime_error(
                QStringLiteral("Файл %1 слишком велик для логотипа").arg(fileName).toStdString());
        default:
            throw std::runtime_error(
                QStringLiteral("Не удалось открыть %1: %2").arg(fileName, reason).toStdString());
        }
        // Bytes that do not decode as an image are refused. Each throw ends the lambda before
        // m_id->edit, so a refused file leaves the logo as it was.
        if (QImage::fromData(bytes).isNull())
            throw std::runtime_error(
                QStringLiteral("Файл %1 не является картинкой").arg(fileName).toStdString());
        m_id->edit();
        // The file's own bytes are stored, not re-encoded, whereas the editable PictureBox stores
        // pasted pictures as PNG.
        m_id->setValue(QStringLiteral("Logo"), bytes);
        m_id->refresh();
    });
}
