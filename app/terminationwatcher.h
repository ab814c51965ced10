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
    explicit TerminationWatcher(QWidget* mainWindow, QObject* parent = nullptr);
    ~TerminationWatcher() override;

private:
    void onSignal();

    QWidget* m_mainWindow;
    QSocketNotifier* m_notifier = nullptr;
};
