#pragma once

#include <QObject>
#include <QPointer>

class Cursor;
class QLineEdit;

// The editor's password box over the field that keeps its hash. The box never shows the
// stored value: a set password appears as a row of mask characters that stand for nothing.
// What the user types replaces it, and commit() stores the hash of the new password (an
// emptied box removes the password). Typing puts the row into edit, as in any bound box.
class PasswordBinding : public QObject
{
    Q_OBJECT

public:
    PasswordBinding(Cursor* cursor, const QString& field, QLineEdit* box);

    bool isEdited() const { return m_edited; }
    // Writes the hash of the typed password into the edit buffer; nothing when untouched.
    void commit();
    void load();

private:
    void edited(const QString& text);

    Cursor* m_cursor;
    QString m_field;
    QPointer<QLineEdit> m_box;
    bool m_edited = false;
};
