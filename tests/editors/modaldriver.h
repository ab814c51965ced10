#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

// Runs a step on the next modal dialog that opens, from inside its event loop, so that a
// test can drive a dialog shown with exec(). Records which dialog came up, if any.
class ModalDriver
{
public:
    using Step = std::function<void(QDialog*)>;

    ~ModalDriver() { disarm(); }

    // Arms the driver; the step runs once a modal dialog other than `outer` is active.
    void onNextModal(Step step, QWidget* outer = nullptr)
    {
        disarm();
        m_armed = std::make_shared<Armed>();
        m_armed->clock.start();
        poll(m_armed, std::move(step), outer);
    }
    QDialog* seen() const { return m_armed ? m_armed->seen.data() : nullptr; }
    // Stops waiting, so that a later dialog is not driven by a stale step.
    void disarm()
    {
        if (m_armed)
            m_armed->live = false;
    }

private:
    struct Armed
    {
        bool live = true;
        QPointer<QDialog> seen;
        QElapsedTimer clock;
    };

    static void poll(std::shared_ptr<Armed> armed, Step step, QWidget* outer)
    {
        QTimer::singleShot(5, [armed, step = std::move(step), outer]() mutable {
            if (!armed->live)
                return;
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (dialog && dialog != outer && dialog->isVisible()) {
                armed->live = false;
                armed->seen = dialog;
                step(dialog);
                // A step that forgets to close would hang the test.
                if (dialog->isVisible() && QApplication::activeModalWidget() == dialog)
                    dialog->reject();
                return;
            }
            if (armed->clock.elapsed() < 2000)
                poll(armed, std::move(step), outer);
        });
    }

    std::shared_ptr<Armed> m_armed;
};
