#pragma once

#include <QString>
#include <QStringList>

// A PostgreSQL server of the test's own: its data folder and its Unix socket lie in a fresh
// folder under /tmp, it listens on no TCP port, and anyone on the socket logs in without a
// password. The server refuses to run as root, so when the test runs as root its commands run
// as the `postgres` system user (runuser), which owns the folder. It is stopped by its
// process id, never through the machine's own services.
//
// A test process that dies without stopping its server (a crash, SIGKILL) leaves it running:
// each folder names its owner (process id and start time), and the next private server
// started on the machine stops the servers of owners that are gone and removes their folders.
class PrivatePgServer
{
public:
    PrivatePgServer();
    ~PrivatePgServer();
    PrivatePgServer(const PrivatePgServer&) = delete;
    PrivatePgServer& operator=(const PrivatePgServer&) = delete;

    bool isRunning() const { return m_pid > 0; }
    // What went wrong while starting, with the server's log.
    QString error() const { return m_error; }
    // Where the socket is: the `host` of a connection.
    QString socketFolder() const { return m_folder; }
    int port() const { return kPort; }
    // The role that owns the server; every connection logs in as it.
    QString user() const { return QStringLiteral("postgres"); }
    qint64 pid() const { return m_pid; }

    // Runs SQL through psql on database `name` ("postgres" when empty); false with the
    // output in *output on failure, the output otherwise.
    bool psql(const QString& sql, QString* output = nullptr, const QString& name = {}) const;
    bool createDatabase(const QString& name, QString* error = nullptr) const;

    // Stops the server now (fast shutdown) and waits for it to go.
    void stop();

    // Stops the servers whose owners are gone and removes their folders; the constructor
    // calls it. Returns how many were cleared.
    static int clearLeftovers();

private:
    static constexpr int kPort = 5432; // names the socket file only: there is no TCP listener
    bool run(const QString& program, const QStringList& arguments, QString* output) const;
    QString log() const;

    QString m_folder;
    qint64 m_pid = 0;
    QString m_error;
};
