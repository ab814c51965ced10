#include "tools/tablemaker.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

// maketables <dbFolder>: writes the empty table files of the program into dbFolder.
int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fputs("usage: maketables <dbFolder>\n", stderr);
        return 2;
    }
    QString error;
    if (!TableMaker::createAll(args.at(1), &error)) {
        std::fprintf(stderr, "maketables: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
