#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class Cursor;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

// Ties a text box to one field of a cursor's current row: the box shows the field whenever
// the row or its data changes, and typing puts the row into edit and writes the field. Text
// longer than the field is cut back in the box too, so the box never shows what is not kept.
class FieldBinding : public QObject
{
    Q_OBJECT

public:
    FieldBinding(Cursor* cursor, const QString& field, QLineEdit* edit);
    FieldBinding(Cursor* cursor, const QString& field, QPlainTextEdit* edit);

    // A bound multi-line box (Tab leaves it) and a bound single-line box, ready to place.
    static QPlainTextEdit* memo(QWidget* parent, Cursor* cursor, const QString& field,
                                const QString& objectName);
    static QLineEdit* line(QWidget* parent, Cursor* cursor, const QString& field,
                           const QString& objectName, int maxLength);

    // Shows the field's current value in the box.
    void load();

    // A single-line box has no room for line breaks: they become blanks.
    static QString singleLine(const QString& text);

private:
    void connectCursor();
    void write(const QString& text);
    QString fieldText() const;

    Cursor* m_cursor;
    QString m_field;
    QPointer<QLineEdit> m_line;
    QPointer<QPlainTextEdit> m_memo;
    bool m_loading = false;
    bool m_writing = false;
};
