/*
 * Turns a mouse release inside the label into released(), plus clicked() for the left button.
 */
#include "controls/clickablelabel.h"

#include <QMouseEvent>

void ClickableLabel::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    if (!rect().contains(event->position().toPoint()))
        return;
    Q_EMIT released(event->button());
    if (event->button() == Qt::LeftButton)
        Q_EMIT clicked();
}
