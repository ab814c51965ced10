#pragma once

#include <QLabel>

// A label that reports mouse clicks: released() for any button let go over it, clicked()
// for a left-button click.
class ClickableLabel : public QLabel
{
    Q_OBJECT

public:
    using QLabel::QLabel;

Q_SIGNALS:
    void released(Qt::MouseButton button);
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};
