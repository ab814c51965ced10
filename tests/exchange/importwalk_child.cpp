// Imports a sheet of 40 recipients. With a count N it stops after the N-th stored row,
// inside the walk; with 0 it finishes the walk. Either way it says so and waits to be killed.
// Given a reader program and a workbook as well, it takes the rows from that program, storing
// them as they come.
#include "data/cursor.h"
#include "data/tdm.h"
#include "exchange/recipientimport.h"
#include "spreadsheet/isolatedsheetreader.h"
#include "spreadsheet/sheetdata.h"
#include "spreadsheet/spreadsheetreader.h"
#include "tests/exchange/importfixture.h"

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
    QList<QStringList> rows;
    for (int i = 0; i < 40; ++i)
        rows.append({QStringLiteral("Новый %1").arg(i), QStringLiteral("101000"),
                     QStringLiteral("Москва")});
    int stored = 0;
    dm.Klient()->setAfterPost([&](Cursor&) {
        if (++stored == stopAfter)
            sayAndWaitToBeKilled("midway");
    });
    if (argc < 5) {
        RecipientImport(*dm.Klient())
            .run(ImportFixture::sheet(rows), QStringLiteral("список.xlsx"));
        sayAndWaitToBeKilled("done");
    }
    IsolatedSheetReader::setProgram(QString::fromLocal8Bit(argv[3]));
    const QString workbook = QString::fromLocal8Bit(argv[4]);
    RecipientImport walk(*dm.Klient());
    SheetData sheet;
    QString error;
    if (!SpreadsheetReader::read(workbook, &sheet, &error, {}, {}, &walk)) {
        std::puts(qPrintable(error));
        return 3;
    }
    walk.finish(sheet, workbook);
    sayAndWaitToBeKilled("done");
}
