#pragma once

#include "data/database.h"
#include "printlog/printlogentry.h"

#include <QDate>
#include <QList>

// Reads the print log of a db folder or a server for a range of days, joined with the
// recipients, the senders and the identifier file, oldest first. On the table files its own
// read connection: the shared cursors and what the user sees in the main list are left
// alone. Throws DataError.
class PrintLogQuery
{
public:
    explicit PrintLogQuery(const QString& dbFolder) : m_database(dbFolder) {}
    explicit PrintLogQuery(const Database& database) : m_database(database) {}

    QList<PrintLogEntry> read(const QDate& from, const QDate& to) const;
    // The registered items of one day, in the order they were logged.
    QList<PrintLogEntry> registeredOn(const QDate& day) const;

private:
    Database m_database;
};
