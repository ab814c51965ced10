#include "online/tformkol.h"

#include "controls/dialoglook.h"
#include "data/cursor.h"
#include "data/dataerror.h"
#include "online/editorpassword.h"
#include "platform/guardedcommand.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

TFormKol::TFormKol(Cursor* id, QWidget* parent) : QDialog(parent), m_id(id)
{
    setObjectName(QStringLiteral("FormKol"));
    setWindowTitle(QStringLiteral("Введите пароль"));
    DialogLook::makeFixedDialog(this, 189, 104);

    DialogLook::label(this, QStringLiteral("Пароль"), 19, 19);
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("sEdit1"));
    m_edit->setGeometry(16, 36, 156, 21);
    DialogLook::maskPassword(m_edit);
    m_edit->installEventFilter(this);

    auto* ok = new QPushButton(QStringLiteral("Да"), this);
    ok->setObjectName(QStringLiteral("sButtonOk"));
    ok->setGeometry(16, 71, 75, 25);
    auto* no = new QPushButton(QStringLiteral("Нет"), this);
    no->setObjectName(QStringLiteral("sButton2"));
    no->setGeometry(97, 71, 75, 25);
    // Enter is handled by the box itself, so that Shift+Enter cannot reach a default button.
    for (QPushButton* button : {ok, no}) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    connect(ok, &QPushButton::clicked, this, &TFormKol::sButtonOkClick);
    connect(no, &QPushButton::clicked, this, &TFormKol::sButton2Click);
}

void TFormKol::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    DialogLook::centreOnScreen(this);
    FormShow();
}

void TFormKol::FormShow()
{
    m_edit->clear();
    m_tag = 0;
    m_edit->setFocus();
}

void TFormKol::sButtonOkClick()
{
    runGuarded(this, [this] {
        const QString stored = m_id->text(QStringLiteral("id"));
        const QString typed = m_edit->text().trimmed();
        if (EditorPassword::matches(stored, typed)) {
            upgradeToHash(stored, typed);
            m_tag = 1;
            accept();
        }
    });
}

void TFormKol::upgradeToHash(const QString& stored, const QString& typed)
{
    // A password kept in the clear (an older row, or one delivered by the feed) is replaced by
    // its salted hash once it is known to be right; the row must hold nothing else pending.
    if (stored.isEmpty() || EditorPassword::isHash(stored) ||
        m_id->state() != Cursor::State::Browse)
        return;
    try {
        m_id->edit();
        m_id->setValue(QStringLiteral("id"), EditorPassword::hash(typed));
        m_id->post();
    } catch (const DataError&) {
        // The editor still opens; the next right password tries again.
        m_id->cancel();
    }
}

void TFormKol::sButton2Click()
{
    m_tag = 0;
    reject();
}

bool TFormKol::sEdit1KeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    if ((modifiers & ~Qt::KeypadModifier) == Qt::NoModifier)
        sButtonOkClick();
    return true;
}

bool TFormKol::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (sEdit1KeyDown(key->key(), key->modifiers()))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}
