/*
 * Decodes the field's bytes into an image kept in m_picture and shows it scaled to the box. Each
 * cursor change reloads it, and each resize rescales from the kept image rather than from the
 * shown pixmap. In editable mode copy, cut and paste go through store() into the field.
 */
#include "online/picturebox.h"

#include "data/cursor.h"
#include "platform/guardedcommand.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>

PictureBox::PictureBox(Cursor* cursor, const QString& field, QWidget* parent)
    : QLabel(parent), m_cursor(cursor), m_field(field)
{
    setAlignment(Qt::AlignCenter);
    for (auto signal : {&Cursor::currentChanged, &Cursor::rowsReset, &Cursor::fieldChanged,
                        &Cursor::stateChanged})
        connect(cursor, signal, this, &PictureBox::load);
    connect(cursor, &Cursor::rowUpdated, this, &PictureBox::load);
    load();
}

void PictureBox::setEditable(bool editable)
{
    m_editable = editable;
    setFocusPolicy(editable ? Qt::StrongFocus : Qt::NoFocus);
}

void PictureBox::load()
{
    // A closed cursor or an empty field gives a null image, and showScaled then clears the box.
    const QByteArray bytes =
        m_cursor->isOpen() ? m_cursor->value(m_field).toByteArray() : QByteArray();
    m_picture = QImage::fromData(bytes);
    showScaled();
}

void PictureBox::showScaled()
{
    if (m_picture.isNull()) {
        clear();
        return;
    }
    // Example: a 530 by 242 picture in a 265 by 121 box shows at 265 by 121, and a 100 by 100 one
    // grows to 121 by 121.
    setPixmap(QPixmap::fromImage(
        m_picture.scaled(contentsRect().size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void PictureBox::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    showScaled();
}

void PictureBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    QLabel::mouseDoubleClickEvent(event);
    Q_EMIT doubleClicked();
}

void PictureBox::keyPressEvent(QKeyEvent* event)
{
    if (!m_editable)
        return QLabel::keyPressEvent(event);
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (event->matches(QKeySequence::Copy) || event->matches(QKeySequence::Cut)) {
        if (!m_picture.isNull())
            clipboard->setImage(m_picture);
        // Cut copies the picture first, then stores empty bytes, which empties the field.
        if (event->matches(QKeySequence::Cut))
            store(QByteArray());
    } else if (event->matches(QKeySequence::Paste)) {
        const QImage pasted = clipboard->image();
        if (pasted.isNull())
            return;
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // Whatever format the clipboard held, the field receives PNG bytes.
        pasted.save(&buffer, "PNG");
        store(bytes);
    } else {
        QLabel::keyPressEvent(event);
    }
}

void PictureBox::store(const QByteArray& bytes)
{
    runGuarded(this, [&] { m_cursor->setValue(m_field, bytes); });
}
