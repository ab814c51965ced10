// Takes the lock of a data folder, says so, then waits to be killed.
#include "data/datafolderlock.h"

#include "tests/support/killedchild.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    DataFolderLock lock(QString::fromLocal8Bit(argv[1]));
    sayAndWaitToBeKilled(lock.acquire() == DataFolderLock::Result::Acquired ? "locked" : "refused");
}
