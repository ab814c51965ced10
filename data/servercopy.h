#pragma once

#include <QList>
#include <QPair>
#include <QString>

class Database;
class PgSession;

// Copies an installation's table files into an empty database on the server, in one
// transaction: every row arrives or none does. The files are only read. The print marks of
// the recipients become the marks of the seat the copy runs as.
namespace ServerCopy {

// Rows copied, per table, in the order copied. Throws DataError in Russian; the server is
// then as it was.
QList<QPair<QString, int>> copy(const Database& files, PgSession& server, const QString& seat);

} // namespace ServerCopy
