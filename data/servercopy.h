#pragma once

#include <QList>
#include <QPair>
#include <QString>

class Database;
class PgSession;
struct TableDef;

// Copies an installation's table files into an empty database on the server, in one
// transaction: every row arrives or none does. The files are only read. The print marks of
// the recipients become the marks of the seat the copy runs as.
namespace ServerCopy {

// Rows copied, per table, in the order copied. Throws DataError in Russian; the server is
// then as it was.
QList<QPair<QString, int>> copy(const Database& files, PgSession& server, const QString& seat);

// Replaces every row of tables that are shared whole (not the recipients, whose marks are each
// seat's) by the rows of their files, in one transaction. Throws DataError in Russian; the server's
// tables are then as they were.
void replaceTables(const Database& files, PgSession& server, const QList<const TableDef*>& tables);

} // namespace ServerCopy
