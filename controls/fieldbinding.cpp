/*
 * Binds a line box or a memo box to one field of a cursor's current row, in both directions.
 * Cursor signals call load, which copies fieldText into the box and keeps the caret where it was.
 * The box's edit signals call write, which stores the text through runGuarded and then calls load
 * again, so the box shows what the cursor kept. Two flags stop the two directions from feeding
 * each other: m_writing makes load ignore the signals the cursor sends during a write, and
 * m_loading makes the memo ignore the text that load itself put in. The binding is a QObject child
 * of its box, so it is deleted with the box.
 */
#include "controls/fieldbinding.h"

#include "data/cursor.h"
#include "platform/guardedcommand.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScopedValueRollback>
#include <QTextCursor>

FieldBinding::FieldBinding(Cursor* cursor, const QString& field, QLineEdit* edit)
    : QObject(edit), m_cursor(cursor), m_field(field), m_line(edit)
{
    // textEdited is sent only for typing and pasting, not for setText, so this box needs no
    // m_loading check; pasted line breaks are replaced before anything is written.
    connect(edit, &QLineEdit::textEdited, this, [this](const QString& typed) {
        const QString text = singleLine(typed);
        if (text != typed) {
            const int position = m_line->cursorPosition();
            // The blocker stops the corrected setText from sending signals while the caret is put
            // back where the user was typing.
            const QSignalBlocker block(m_line);
            m_line->setText(text);
            m_line->setCursorPosition(position);
        }
        write(text);
    });
    connectCursor();
    load();
}

FieldBinding::FieldBinding(Cursor* cursor, const QString& field, QPlainTextEdit* edit)
    : QObject(edit), m_cursor(cursor), m_field(field), m_memo(edit)
{
    // textChanged is also sent for the setPlainText in load, so m_loading keeps a loaded value
    // from being written back as if it had been typed.
    connect(edit, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_loading)
            write(m_memo->toPlainText());
    });
    connectCursor();
    load();
}

QPlainTextEdit* FieldBinding::memo(QWidget* parent, Cursor* cursor, const QString& field,
                                   const QString& objectName)
{
    auto* box = new QPlainTextEdit(parent);
    box->setObjectName(objectName);
    box->setTabChangesFocus(true);
    box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    new FieldBinding(cursor, field, box);
    return box;
}

QLineEdit* FieldBinding::line(QWidget* parent, Cursor* cursor, const QString& field,
                              const QString& objectName, int maxLength)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(objectName);
    box->setMaxLength(maxLength);
    new FieldBinding(cursor, field, box);
    return box;
}

void FieldBinding::connectCursor()
{
    // Every signal that can change the shown value reloads the box: a move, a reset, a changed
    // field, or a change of state such as a cancel.
    for (auto signal : {&Cursor::currentChanged, &Cursor::rowsReset, &Cursor::fieldChanged,
                        &Cursor::stateChanged})
        connect(m_cursor, signal, this, &FieldBinding::load);
    // rowUpdated carries a position, so its member pointer has another type and cannot join the
    // list above; load simply ignores the argument.
    connect(m_cursor, &Cursor::rowUpdated, this, &FieldBinding::load);
}

QString FieldBinding::singleLine(const QString& text)
{
    // A CRLF pair is matched as one break, so it becomes a single blank; lone CR and LF and the
    // Unicode line and paragraph separators are matched too. Example: "a\r\nb" gives "a b", not "a
    // b".
    static const QRegularExpression breaks(QStringLiteral("\\r\\n|[\\r\\n\\x{2028}\\x{2029}]"));
    if (!text.contains(breaks))
        return text;
    return QString(text).replace(breaks, QStringLiteral(" "));
}

QString FieldBinding::fieldText() const
{
    // A closed table shows empty boxes; its error comes from the command that needs it.
    if (!m_cursor->isOpen())
        return QString();
    return m_cursor->text(m_field);
}

void FieldBinding::load()
{
    // While our own write runs, the cursor reports its steps (edit starts, then the value
    // changes); showing the half-way value would move the caret.
    if (m_writing)
        return;
    const QString value = fieldText();
    m_loading = true;
    // The box is rewritten only when its text differs, so an echo of the value just typed leaves
    // the caret alone. A caret beyond the new end is clamped: at 7 in a value of 4 characters it
    // goes to 4.
    if (m_line && m_line->text() != value) {
        const int position = m_line->cursorPosition();
        m_line->setText(value);
        m_line->setCursorPosition(std::min(position, int(value.size())));
    } else if (m_memo && m_memo->toPlainText() != value) {
        const int position = m_memo->textCursor().position();
        m_memo->setPlainText(value);
        QTextCursor caret = m_memo->textCursor();
        caret.setPosition(std::min(position, int(value.size())));
        m_memo->setTextCursor(caret);
    }
    m_loading = false;
}

void FieldBinding::write(const QString& text)
{
    QWidget* box = m_line ? static_cast<QWidget*>(m_line) : static_cast<QWidget*>(m_memo);
    {
        // The rollback clears m_writing when this scope ends, even if the block is left by an
        // exception, so load is never left muted.
        const QScopedValueRollback<bool> writing(m_writing, true);
        runGuarded(box, [&] {
            // Unchanged text is not written, so a keystroke that leaves the value as it was does
            // not put a browsing row into edit.
            if (m_cursor->text(m_field) != text)
                m_cursor->setValue(m_field, text);
        });
    }
    // The cursor keeps at most the field's size; show what it kept.
    load();
}
