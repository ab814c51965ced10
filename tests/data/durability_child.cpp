// Stores one recipient, says so, then waits to be killed.
#include "data/cursor.h"
#include "data/tdm.h"

#include <QCoreApplication>

#include <cstdio>

#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    TDM dm;
    dm.DataModuleCreate(QString::fromLocal8Bit(argv[1]));
    Cursor* k = dm.Klient();
    k->insert();
    k->setValue(QStringLiteral("Name"), QStringLiteral("Сохранённый"));
    k->post();
    k->edit();
    k->setValue(QStringLiteral("MetZakaz"), QStringLiteral("True"));
    k->post();
    std::puts("posted");
    std::fflush(stdout);
    // Held until the test kills this process.
    for (;;)
        ::pause();
}
