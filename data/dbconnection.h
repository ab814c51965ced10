#pragma once

#include <QSqlDatabase>
#include <QString>

// A query connection of its own on one table file, registered under a unique name and closed
// and dropped however the work on it ends. Made by Database, which knows the engine.
class DbConnection
{
public:
    enum class Mode
    {
        ReadWrite,
        // Looking must not write: not even the journal mode of a file that is not ours.
        ReadOnly,
        // A commit survives a killed program, and a busy file is waited for a while.
        Durable
    };

    ~DbConnection();
    DbConnection(const DbConnection&) = delete;
    DbConnection& operator=(const DbConnection&) = delete;

    // Opens the connection; false with lastError() set when it cannot be opened.
    bool open();
    QString lastError() const { return m_error; }
    QSqlDatabase database() const { return QSqlDatabase::database(m_name, false); }
    QString name() const { return m_name; }
    QString path() const { return m_path; }

private:
    friend class Database;
    DbConnection(const QString& driver, const QString& path, Mode mode, const QString& purpose);

    QString m_name, m_path;
    Mode m_mode;
    QString m_error;
};
