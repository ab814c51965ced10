#pragma once

#include "data/database.h"
#include "online/feedwindow.h"

#include <QDate>
#include <QObject>

#include <functional>

class Cursor;
class FileFetcher;

// The information feed: once per run, on the download days, fetches the information
// archive and unpacks it into the db folder; on other days the message timer alternates
// between the information label and the messages of the table info in the footer.
//
// The download runs while the window goes on handling events; its outcome continues the
// tick from an event, so nothing here blocks.
class InfoFeed : public QObject
{
    Q_OBJECT

public:
    using Clock = std::function<QDate()>;
    using ConnectionTest = std::function<bool()>;

    // `database` is where id and info live: on a server the archive's tables are written there.
    InfoFeed(const FeedWindow& window, const Database& database, Cursor* id, Cursor* info,
             QObject* parent = nullptr);
    ~InfoFeed() override;

    // Seams for tests: today's date and the system's answer about a connection.
    void setClock(Clock clock) { m_clock = std::move(clock); }
    void setConnectionTest(ConnectionTest test) { m_connected = std::move(test); }

    static bool isDownloadDay(const QDate& date);

    void Timer1Timer();
    void Timer2Timer();

    bool isRunning() const { return m_running; }

Q_SIGNALS:
    // The feed tick has reached its end (step 8), whatever happened before.
    void feedTickFinished();

private:
    void downloaded(bool ok, const QString& error);
    void unpackAndReload();
    void reloadInfoText();
    void finishTick(const QString& error);
    void reopenTables();

    FeedWindow m_window;
    Database m_database;
    Cursor* m_id;
    Cursor* m_info;
    FileFetcher* m_fetcher;
    Clock m_clock;
    ConnectionTest m_connected;
    bool m_fired = false;
    bool m_running = false;
    bool m_tablesClosed = false;
};
