#pragma once

#include "data/databasesettings.h"

#include <QByteArrayView>
#include <QString>
#include <QVariant>

#include <memory>

struct pg_conn;
struct pg_result;

// One result of a statement on the server, freed when it goes.
class PgResult
{
public:
    explicit PgResult(pg_result* result) : m_result(result, &PgResult::release) {}
    int rows() const;
    int columns() const;
    QString columnName(int column) const;
    bool isNull(int row, int column) const;
    QString text(int row, int column) const;
    qint64 number(int row, int column) const { return text(row, column).toLongLong(); }
    // A value as the table layer reads it: whole numbers as qlonglong, truth as bool,
    // pictures as QByteArray, texts (and dates) as QString, NULL as a null QString.
    QVariant value(int row, int column) const;
    // A text value's UTF-8 bytes in place; false for a value that is not a text.
    bool utf8Text(int row, int column, QByteArrayView* text) const;
    // Rows a command changed.
    int affected() const;

private:
    friend class PgSession;
    static void release(pg_result* result);
    std::unique_ptr<pg_result, void (*)(pg_result*)> m_result;
};

// A session on the PostgreSQL server the settings name. Every statement goes with its values
// bound, never spliced into the text. Failures throw DataError in Russian.
class PgSession
{
public:
    // Reaches the server and logs in. On failure returns null and sets *problem in Russian,
    // telling an unreachable server from a refused login.
    static std::unique_ptr<PgSession> open(const DatabaseSettings& settings, QString* problem);
    ~PgSession();
    PgSession(const PgSession&) = delete;
    PgSession& operator=(const PgSession&) = delete;

    // Pictures (QByteArray) go as bytes, every other value as its text.
    PgResult exec(const QString& sql, const QVariantList& values = {});
    // Sends a statement without values and returns at once, so that the server works on it
    // while the program does something else; takeResult() waits for its result. A result
    // never taken is dropped by the next statement.
    void send(const QString& sql);
    PgResult takeResult();
    // Sends rows to a `COPY table (columns) FROM STDIN` statement in one stream: many rows
    // without a statement to parse and plan for each group of them. `values` holds the rows
    // one after the other, `width` values each, as exec() binds them; a null value is NULL.
    void copyIn(const QString& sql, const QVariantList& values, int width);
    // Several statements without values, in one round trip (schema scripts).
    void script(const QString& sql);
    // Whether a table of that name is in the session's schema.
    bool hasTable(const QString& name);

    // Starts hearing the notices sent on a channel (a name of our own, never a user's).
    void listen(const QString& channel);
    // The connection's socket, for a watcher that wakes when the server sends something.
    int socket() const;
    // Reads what the socket holds and returns the payloads of the notices received, oldest
    // first; throws DataError when the connection is lost.
    QStringList takeNotices();
    QString where() const { return m_where; }
    // True while a transaction is open on the session (spoilt or not).
    bool inTransaction() const;
    // True inside a transaction that a failed statement has spoilt: it can only be rolled
    // back (the server answers COMMIT with a rollback).
    bool transactionFailed() const;

private:
    PgSession(pg_conn* connection, const QString& where) : m_connection(connection), m_where(where)
    {}
    [[noreturn]] void fail(const QString& what) const;

    pg_conn* m_connection;
    QString m_where; // "база name на сервере host", for messages
};
