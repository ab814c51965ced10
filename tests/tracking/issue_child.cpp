// Issues identifiers in batches, prints each batch once it is committed, and goes on until
// the test kills it (or the ranges run out, then it waits to be killed). With a third
// argument, a marvento.ini, the identifiers are the ones of the database it names.
#include "data/database.h"
#include "data/dataerror.h"
#include "tracking/shpistore.h"

#include <QCoreApplication>
#include <QDate>

#include <cstdio>

#include <unistd.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const int batch = QByteArray(argv[2]).toInt();
    QString problem;
    const Database database = argc > 3 ? Database::open(QString::fromLocal8Bit(argv[3]),
                                                        QString::fromLocal8Bit(argv[1]), &problem)
                                       : Database(QString::fromLocal8Bit(argv[1]));
    if (!problem.isEmpty()) {
        std::fputs(qPrintable(problem), stderr);
        return 1;
    }
    ShpiStore store(database);
    try {
        for (int kod = 1;; ++kod) {
            QList<int> recipients;
            for (int i = 0; i < batch; ++i)
                recipients.append(kod);
            const QStringList issued = store.issue(recipients, QDate(2026, 12, 15));
            std::puts(qPrintable(issued.join(QLatin1Char(' '))));
            std::fflush(stdout);
        }
    } catch (const DataError& e) {
        // Why it stopped: the ranges used up, or anything else going wrong.
        std::puts(qPrintable(QString(QStringLiteral("exhausted: ") + e.message().simplified())));
        std::fflush(stdout);
    }
    for (;;)
        ::pause();
}
