#pragma once

#include <QObject>

class QSocketNotifier;
class QWidget;

// Turns SIGTERM and SIGINT (a logout, a service manager, Ctrl+C in a terminal) into a
// normal close of the main window, so that marks are cleared as on any other way out.
class TerminationWatcher : public QObject
{
    Q_OBJECT

public:
    // Install it before the windows are made: a signal that comes early is handled once the
    // event loop runs.
    explicit TerminationWatcher(QObject* parent = nullptr);
    ~TerminationWatcher() override;

    void setMainWindow(QWidget* mainWindow) { m_mainWindow = mainWindow; }

private:
    void onSignal();
    void closeMainWindow();

    QWidget* m_mainWindow = nullptr;
    QSocketNotifier* m_notifier = nullptr;
};
