#pragma once

#include <QString>

class QTextStream;

// The batch conversion of an old installation's folder of Paradox tables into this
// installation's tables: its data folder, or the server its marvento.ini names.
class ParadoxBatch
{
public:
    // Refuses (1) when the data folder already holds recipients, unless `replace`; then the
    // replaced tables are kept in the data folder's paradox-<date>. On a server only an
    // empty database is written, in one transaction, and `replace` is refused. Prints the
    // rows converted per table and every row that could not be converted, with the reason.
    static int run(const QString& sourceFolder, bool replace, const QString& baseFolder,
                   QTextStream& out, QTextStream& err);
};
