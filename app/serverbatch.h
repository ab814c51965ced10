#pragma once

#include <QString>

class QTextStream;

// The batch modes that prepare the server an installation's marvento.ini names: making the
// program's tables in an empty database, and copying the installation's table files into it.
// Each returns the program's exit code, with one line in Russian on err when it fails.
namespace ServerBatch {

int init(const QString& baseFolder, QTextStream& out, QTextStream& err);
int copy(const QString& baseFolder, QTextStream& out, QTextStream& err);

} // namespace ServerBatch
