#pragma once

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QTimer>

#include <functional>

// Runs a step on the next modal dialog that opens, from inside its event loop, so that a
// test can drive a dialog shown with exec(). Records which dialog came up, if any. It reacts
// to the dialog's activation (focus is placed by then), not to a clock: a dialog that never opens
// leaves seen() empty.
class ModalDriver : public QObject
{
public:
    using Step = std::function<void(QDialog*)>;

    ~ModalDriver() override { disarm(); }

    // Arms the driver; the step runs once a modal dialog other than `outer` is active.
    void onNextModal(Step step, QWidget* outer = nullptr)
    {
        disarm();
        m_step = std::move(step);
        m_outer = outer;
        m_seen = nullptr;
        qApp->installEventFilter(this);
    }
    QDialog* seen() const { return m_seen.data(); }
    // Stops waiting, so that a later dialog is not driven by a stale step.
    void disarm()
    {
        m_step = nullptr;
        if (qApp)
            qApp->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::WindowActivate || !m_step)
            return false;
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (!dialog || dialog == m_outer || dialog->windowModality() == Qt::NonModal)
            return false;
        Step step = std::move(m_step);
        disarm();
        m_seen = dialog;
        // Posted, so that it runs inside the dialog's own event loop.
        QTimer::singleShot(0, dialog, [dialog, step = std::move(step)] {
            step(dialog);
            // A step that forgets to close would hang the test.
            if (dialog->isVisible() && QApplication::activeModalWidget() == dialog)
                dialog->reject();
        });
        return false;
    }

private:
    Step m_step;
    QPointer<QWidget> m_outer;
    QPointer<QDialog> m_seen;
};
