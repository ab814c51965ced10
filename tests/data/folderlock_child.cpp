// Takes the lock of a data folder, says so, then waits to be killed.
#include "data/datafolderlock.h"

#include <QCoreApplication>

#include <cstdio>

#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    DataFolderLock lock(QString::fromLocal8Bit(argv[1]));
    std::puts(lock.acquire() == DataFolderLock::Result::Acquired ? "locked" : "refused");
    std::fflush(stdout);
    // Held until the test kills this process.
    for (;;)
        ::pause();
}
