#include "online/passwordbinding.h"

#include "controls/dialoglook.h"
#include "data/cursor.h"
#include "online/editorpassword.h"
#include "platform/guardedcommand.h"

#include <QLineEdit>
#include <QSignalBlocker>

namespace {

// Stands for a set password; invisible characters that typing cannot produce.
const QChar kStandIn(0x2060);
// A fixed length, so the box shows the same row whatever the stored value is.
constexpr int kStandInLength = 8;

} // namespace

PasswordBinding::PasswordBinding(Cursor* cursor, const QString& field, QLineEdit* box)
    : QObject(box), m_cursor(cursor), m_field(field), m_box(box)
{
    DialogLook::maskPassword(box);
    connect(box, &QLineEdit::textEdited, this, &PasswordBinding::edited);
    // Moving to another row, resetting or updating it drops any uncommitted typing and shows the
    // row's state afresh.
    auto reload = [this] {
        m_edited = false;
        load();
    };
    connect(cursor, &Cursor::currentChanged, this, reload);
    connect(cursor, &Cursor::rowsReset, this, reload);
    connect(cursor, &Cursor::rowUpdated, this, reload);
    load();
}

void PasswordBinding::load()
{
    // Direct calls, such as the editor's on show, leave typed text alone; the cursor signals clear
    // m_edited before calling, so they always reload.
    if (m_edited || !m_box)
        return;
    const bool set = m_cursor->isOpen() && !m_cursor->text(m_field).isEmpty();
    const QSignalBlocker block(m_box);
    m_box->setText(set ? QString(kStandInLength, kStandIn) : QString());
}

void PasswordBinding::edited(const QString& text)
{
    if (!m_edited && text.contains(kStandIn)) {
        // Typing after the stand-in begins a new password; erasing it removes the old one.
        const QSignalBlocker block(m_box);
        m_box->setText(QString(text).remove(kStandIn));
    }
    m_edited = true;
    runGuarded(m_box, [this] { m_cursor->edit(); });
}

void PasswordBinding::commit()
{
    if (!m_edited)
        return;
    m_cursor->setValue(m_field, EditorPassword::hash(m_box->text().trimmed()));
    m_edited = false;
}
