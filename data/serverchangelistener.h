#pragma once

#include "data/databasesettings.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>

class Cursor;
class PgSession;
class QSocketNotifier;

// Hears the server tell of writes to its shared tables, by any seat: a session of its own
// listens on the channel the tables' trigger notifies, and the event loop wakes on that
// session's socket when a notice comes, so nothing is polled. Each cursor it follows takes
// in the changes of its table as soon as they are told.
class ServerChangeListener : public QObject
{
    Q_OBJECT

public:
    // On failure returns null and sets *problem in Russian.
    static std::unique_ptr<ServerChangeListener> open(const DatabaseSettings& settings,
                                                      QString* problem);
    ~ServerChangeListener() override;

    void follow(Cursor* cursor);

Q_SIGNALS:
    // The tables written (lower-case names), once per wake however many notices came.
    void tablesChanged(const QStringList& tables);
    // The connection was lost, or a cursor could not read the changes; in Russian.
    void failed(const QString& problem);

private:
    explicit ServerChangeListener(std::unique_ptr<PgSession> session);
    void wake();
    void deliver(const QStringList& tables);

    std::unique_ptr<PgSession> m_session;
    QSocketNotifier* m_notifier = nullptr;
    QList<QPointer<Cursor>> m_cursors;
};
