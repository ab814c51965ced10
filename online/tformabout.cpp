/*
 * Shows the settings row's logo and its Name and Soft texts in disabled, centred, read-only boxes
 * that follow every cursor change. A double-click on the logo runs the password dialog and, when
 * that dialog leaves Tag at 1, the information editor. The close button accepts.
 */
#include "online/tformabout.h"

#include "controls/dialoglook.h"
#include "data/cursor.h"
#include "online/picturebox.h"
#include "online/tforminfo.h"
#include "online/tformkol.h"

#include <QTextEdit>
#include <QTextOption>
#include <QToolButton>

namespace {

// Disabled as well as read-only, so the text can be neither changed nor focused, and only plain
// text is taken.
QTextEdit* centredText(QWidget* parent, const QString& objectName, const QRect& geometry)
{
    auto* box = new QTextEdit(parent);
    box->setObjectName(objectName);
    box->setGeometry(geometry);
    box->setReadOnly(true);
    box->setEnabled(false);
    box->setAcceptRichText(false);
    QTextOption option = box->document()->defaultTextOption();
    option.setAlignment(Qt::AlignHCenter);
    box->document()->setDefaultTextOption(option);
    return box;
}

} // namespace

TFormAbout::TFormAbout(Cursor* id, QWidget* parent) : QDialog(parent), m_id(id)
{
    setObjectName(QStringLiteral("FormAbout"));
    setWindowTitle(QStringLiteral("О программе"));
    DialogLook::makeFixedDialog(this, 315, 463);
    DialogLook::fillBackground(this, DialogLook::kBackground);

    // Not made editable, so the clipboard keys do nothing on this logo.
    m_logo = new PictureBox(id, QStringLiteral("Logo"), this);
    m_logo->setObjectName(QStringLiteral("DBImage1"));
    m_logo->setGeometry(24, 7, 265, 121);
    connect(m_logo, &PictureBox::doubleClicked, this, &TFormAbout::DBImage1DblClick);

    m_name = centredText(this, QStringLiteral("sDBMemo1"), QRect(24, 131, 265, 139));
    m_soft = centredText(this, QStringLiteral("sDBMemo2"), QRect(24, 273, 265, 139));
    for (auto signal : {&Cursor::currentChanged, &Cursor::rowsReset, &Cursor::fieldChanged,
                        &Cursor::stateChanged})
        connect(id, signal, this, &TFormAbout::loadTexts);
    connect(id, &Cursor::rowUpdated, this, &TFormAbout::loadTexts);
    loadTexts();

    auto* close =
        DialogLook::pictureButton(this, QStringLiteral("sBitBtn1"), QStringLiteral("close.svg"),
                                  QStringLiteral("Закрыть"), 139, 415);
    connect(close, &QToolButton::clicked, this, &TFormAbout::sBitBtn1Click);
}

void TFormAbout::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centred on each showing, after the base class has shown the dialog.
    DialogLook::centreOnScreen(this);
}

// With a closed cursor both boxes go empty. A text is replaced only when it differs, so an
// unchanged one keeps its scroll position.
void TFormAbout::loadTexts()
{
    const bool open = m_id->isOpen();
    const QString name = open ? m_id->text(QStringLiteral("Name")) : QString();
    const QString soft = open ? m_id->text(QStringLiteral("Soft")) : QString();
    if (m_name->toPlainText() != name)
        m_name->setPlainText(name);
    if (m_soft->toPlainText() != soft)
        m_soft->setPlainText(soft);
}

void TFormAbout::DBImage1DblClick()
{
    // Both dialogs come from the setters, and the double-click is ignored until both are set.
    if (!m_kol || !m_editor)
        return;
    m_kol->exec();
    if (m_kol->Tag() == 1)
        m_editor->exec();
}

void TFormAbout::sBitBtn1Click()
{
    accept();
}
