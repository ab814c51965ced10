/*
 * Hears the server's change notices on a separate PostgreSQL session and passes them to followed
 * cursors. open connects and subscribes to the changes channel; the constructor puts the session's
 * socket under a QSocketNotifier, so the event loop calls wake only when data arrives. wake
 * gathers the table names of all pending notices, hands them to each live cursor of a named table,
 * then emits tablesChanged once. Errors reach callers through the failed signal, not through
 * exceptions.
 */
#include "data/serverchangelistener.h"

#include "data/cursor.h"
#include "data/dataerror.h"
#include "data/pgsession.h"
#include "data/serverschema.h"

#include <QSocketNotifier>

std::unique_ptr<ServerChangeListener> ServerChangeListener::open(const DatabaseSettings& settings,
                                                                 QString* problem)
{
    auto session = PgSession::open(settings, problem);
    if (!session)
        return nullptr;
    // A failed listen is reported like a failed connection: null, with the message in *problem.
    try {
        session->listen(ServerSchema::changesChannel());
    } catch (const DataError& e) {
        *problem = e.message();
        return nullptr;
    }
    return std::unique_ptr<ServerChangeListener>(new ServerChangeListener(std::move(session)));
}

ServerChangeListener::ServerChangeListener(std::unique_ptr<PgSession> session)
    : m_session(std::move(session))
{
    m_notifier = new QSocketNotifier(qintptr(m_session->socket()), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &ServerChangeListener::wake);
}

ServerChangeListener::~ServerChangeListener() = default;

void ServerChangeListener::follow(Cursor* cursor)
{
    m_cursors.append(cursor);
}

void ServerChangeListener::wake()
{
    QStringList tables;
    try {
        // Several notices for one table collapse to one entry: three notices for klient give the
        // list ["klient"].
        for (const QString& table : m_session->takeNotices()) {
            if (!tables.contains(table))
                tables.append(table);
        }
    } catch (const DataError& e) {
        // A dead socket would wake the loop for ever.
        m_notifier->setEnabled(false);
        Q_EMIT failed(e.message());
        return;
    }
    if (tables.isEmpty())
        return;
    deliver(tables);
    Q_EMIT tablesChanged(tables);
}

void ServerChangeListener::deliver(const QStringList& tables)
{
    for (const QPointer<Cursor>& cursor : std::as_const(m_cursors)) {
        // Deleted cursors leave a null QPointer and are skipped. Names are compared after lowering
        // the cursor's table name, since notices carry lower-case names.
        if (!cursor || !tables.contains(cursor->tableName().toLower()))
            continue;
        // One cursor's failure is reported and the rest still take their changes; tablesChanged is
        // still emitted afterwards.
        try {
            cursor->takeOutsideChanges();
        } catch (const DataError& e) {
            Q_EMIT failed(e.message());
        }
    }
}
