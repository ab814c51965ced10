#pragma once

#include "data/dbconnection.h"
#include "tracking/shpirange.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class Database;
class EngineStatements;
class PgSession;

// The office's postal identifiers, kept in a table file of their own ("Shpi.DB" in the db
// folder, beside the program's other tables, which it never touches): the ranges the post
// office handed out and every identifier issued. (Which log row carried which identifier is
// kept beside the log itself; files from before that still hold older links in a table
// "PrintDaYShpi", which the log browser reads.) Every call is committed on return; failures
// throw DataError in Russian.
//
// The file is recognised before anything is written to it: one made by this program carries
// its application id; an older one is known by its exact set of tables. A damaged file, or a
// database of anything else under this name, is refused and left exactly as it is.
//
// On a server (marvento.ini's [database]) the same tables are the office's, shared by every
// seat; the store then has a session of its own, so that its commits never wait for or join
// another table's transaction, and every change takes the ranges' lock first, so that seats
// issuing at the same moment take turns.
//
// An identifier is issued by a committed transaction before the envelope carrying it is
// printed, and is never handed out again, whatever happens next (a cancelled print, a
// killed program): the paper may already carry it, and the post office rejects a duplicate.
class ShpiStore
{
public:
    static QString fileName() { return QStringLiteral("Shpi.DB"); }
    // The SQLite application id our file carries ("MRVS").
    static constexpr int kApplicationId = 0x4D525653;
    // The older table of links from log rows to identifiers.
    static QString legacyLinkTable() { return QStringLiteral("PrintDaYShpi"); }

    // What a file at a path is, found without writing to it.
    struct Inspection
    {
        enum class State
        {
            Missing, // no file, or an empty one: ours to make
            Ours,
            Foreign, // a database of something else
            Damaged  // not a readable database
        };
        State state = State::Missing;
        QString problem;          // in Russian, naming the file and why; empty when usable
        bool legacyLinks = false; // holds the older table of log links
    };
    static Inspection inspect(const QString& path);

    // Makes the file with its tables where it is missing; an existing file of ours keeps its
    // rows; any other file is refused untouched (DataError naming it and why).
    static void createTables(const QString& dbFolder);
    static void createTables(const Database& database);

    // Opens the file of the db folder, making it first when it is missing.
    explicit ShpiStore(const QString& dbFolder);
    // The same, or the server's tables when the database is on a server.
    explicit ShpiStore(const Database& database);
    ~ShpiStore();
    ShpiStore(const ShpiStore&) = delete;
    ShpiStore& operator=(const ShpiStore&) = delete;

    QList<ShpiRange> ranges();
    int remaining();

    // Adds `count` identifiers from `first`, or from `first` to `last`. Refused when an
    // identifier is not valid, the range leaves its month's item numbers or overlaps one
    // already added.
    ShpiRange addRange(const QString& first, int count, const QDate& today);
    ShpiRange addRange(const QString& first, const QString& last, const QDate& today);
    // Deletes a range none of whose identifiers has been issued.
    void removeUnusedRange(int kod);

    // One new identifier for each recipient key, in order, all in one transaction: all are
    // issued or none. Refused when fewer remain than asked for.
    QStringList issue(const QList<int>& kodKlient, const QDate& day);

    // Where the identifiers are kept: the file, or the database on the server.
    QString filePath() const { return m_path; }
    // The file's connection; empty on a server.
    QString connectionName() const;

private:
    class Transaction;
    // Values are bound to the ? of the statement, whichever the engine.
    QList<QVariantList> select(const QString& sql, const QVariantList& values = {});
    // Rows changed.
    int exec(const QString& sql, const QVariantList& values = {});

    QString m_path;
    std::unique_ptr<DbConnection> m_connection;
    std::shared_ptr<PgSession> m_session;
    std::unique_ptr<EngineStatements> m_statements;
};
