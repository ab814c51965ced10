// Stores one recipient, says so, then waits to be killed.
#include "data/cursor.h"
#include "data/tdm.h"

#include "tests/support/killedchild.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Without the folder argument the child exits with 2 before touching any data.
    if (argc < 2)
        return 2;
    TDM dm;
    dm.DataModuleCreate(QString::fromLocal8Bit(argv[1]));
    Cursor* k = dm.Klient();
    k->insert();
    k->setValue(QStringLiteral("Name"), QStringLiteral("Сохранённый"));
    k->post();
    // A second post, after edit, writes MetZakaz as an update of the stored row.
    k->edit();
    k->setValue(QStringLiteral("MetZakaz"), QStringLiteral("True"));
    k->post();
    sayAndWaitToBeKilled("posted");
}
