// Starts a private server, says its process id and folder, and waits to be killed without
// stopping it: the leftover a crashed test leaves.
#include "tests/support/killedchild.h"
#include "tests/support/privatepgserver.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    PrivatePgServer server;
    if (!server.isRunning()) {
        std::fputs(qPrintable(server.error()), stderr);
        return 1;
    }
    const QByteArray word =
        QByteArray::number(server.pid()) + ' ' + server.socketFolder().toLocal8Bit();
    sayAndWaitToBeKilled(word.constData());
}
