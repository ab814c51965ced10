// Marks every recipient through the header title's walk. With a count N it stops after the
// N-th stored row, inside the walk; with 0 it finishes the walk. Either way it says so and
// waits to be killed.
#include "data/cursor.h"
#include "data/tdm.h"
#include "recipients/headertitles.h"
#include "recipients/printmarks.h"

#include "tests/support/killedchild.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    TDM dm;
    dm.DataModuleCreate(QString::fromLocal8Bit(argv[1]));
    const int stopAfter = std::atoi(argv[2]);
    int stored = 0;
    dm.Klient()->setAfterPost([&](Cursor&) {
        if (++stored == stopAfter)
            sayAndWaitToBeKilled("midway");
    });
    HeaderTitles titles;
    PrintMarks::markAllByTitle(titles, *dm.Klient());
    sayAndWaitToBeKilled("done");
}
