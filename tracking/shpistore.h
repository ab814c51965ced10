#pragma once

#include "tracking/shpirange.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// The office's postal identifiers, kept in a table file of their own ("Shpi.DB" in the db
// folder, beside the program's other tables, which it never touches): the ranges the post
// office handed out, every identifier issued, and for every print-log row its item kind and
// identifier. Every call is committed on return; failures throw DataError in Russian.
//
// An identifier is issued by a committed transaction before the envelope carrying it is
// printed, and is never handed out again, whatever happens next (a cancelled print, a
// killed program): the paper may already carry it, and the post office rejects a duplicate.
class ShpiStore
{
public:
    static QString fileName() { return QStringLiteral("Shpi.DB"); }
    // Makes the file with its tables where it is missing; an existing file keeps its rows.
    static void createTables(const QString& dbFolder);

    // Opens the file of the db folder, making it first when it is missing.
    explicit ShpiStore(const QString& dbFolder);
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

    // What the print log does not hold: per log row, whether it was registered or valuable
    // and which identifier it carried (empty when none).
    struct LogItem
    {
        int kodPrintDay = 0;
        bool zakaz = false;
        bool opis = false;
        QString shpi;
    };
    void link(const QList<LogItem>& items);

    QString filePath() const { return m_path; }
    QString connectionName() const { return m_connection; }

private:
    void exec(const QString& sql, const QVariantList& values = {});

    QString m_path;
    QString m_connection;
};
