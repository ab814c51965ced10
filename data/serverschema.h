#pragma once

#include <QString>
#include <QStringList>

class PgSession;
struct TableDef;

// The program's tables on a PostgreSQL server: every table of the table layer, the print
// log's items, the identifier tables and each seat's print marks, with their indexes and the
// key rule (a key column is the primary key: no two rows ever share one).
namespace ServerSchema {

// The server's name of a table or column: lower case, always quoted.
QString identifier(const QString& name);
// The print marks kept per seat, not in the shared recipients table.
const QStringList& seatMarks();
QString marksTable();
// One row per shared table: how many writes it has had.
QString changesTable();
// The channel on which each write to a shared table is told, the table's name as the notice.
QString changesChannel();

// The statements that make the tables, in order.
QStringList statements();
// The program's tables the database lacks (empty when it holds them all).
QStringList missingTables(PgSession& session);
// Brings the tables of a server made by an earlier version up to date; changes only what
// lets every seat go on working meanwhile. Throws DataError in Russian.
void update(PgSession& session);
// Makes the tables in one transaction. Refused, with nothing changed, when the database
// already holds any of them. Throws DataError in Russian.
void create(PgSession& session);

} // namespace ServerSchema
