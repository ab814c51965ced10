// Figures for the table layer over a 100 000-recipient address book.
#include "bench/sampleaddressbook.h"
#include "data/cursor.h"
#include "data/tdm.h"
#include "data/writebatch.h"
#include "recipients/printmarks.h"
#include "recipients/searchfilter.h"
#include "tools/tablemaker.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <typename F> double timeMs(F&& f)
{
    QElapsedTimer timer;
    timer.start();
    f();
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int count = 100000;
    QTemporaryDir dir;
    const QString base = dir.path() + QStringLiteral("/system");
    QDir().mkpath(base + QStringLiteral("/db"));
    QString error;
    if (!TableMaker::createAll(base + QStringLiteral("/db"), &error) ||
        !SampleAddressBook::fill(base + QStringLiteral("/db"), count, &error)) {
        std::fprintf(stderr, "set-up failed: %s\n", qPrintable(error));
        return 1;
    }

    std::vector<double> opens;
    for (int i = 0; i < 5; ++i) {
        TDM probe;
        opens.push_back(timeMs([&] { probe.DataModuleCreate(base); }));
    }
    TDM dm;
    dm.DataModuleCreate(base);
    Cursor* k = dm.Klient();

    // The search row's own test over the five texts.
    SearchFilter search;
    search.bindFields(*k);
    dm.setSearchTest([&](const RowRef& row) { return search.matches(row); });
    dm.setTag(1);
    const QList<QStringList> searches = {{"иван", "", "", "", ""},
                                         {"", "12", "", "", ""},
                                         {"ов", "", "москва", "клиент", ""},
                                         {"ёлкин", "", "", "", ""},
                                         {"", "", "ленина", "", "договор"}};
    std::vector<double> filters;
    int passing = 0;
    for (const QStringList& s : searches) {
        for (int box = 0; box < SearchFilter::BoxCount; ++box)
            search.setText(SearchFilter::Box(box), s.at(box));
        filters.push_back(timeMs([&] { k->setFiltered(true); }));
        passing += k->recordCount();
    }
    dm.setTag(0);
    k->setFiltered(false);

    std::vector<double> walks;
    for (int i = 0; i < 3; ++i)
        walks.push_back(timeMs([&] { PrintMarks::setSimpleOnVisibleRows(*k, i % 2 == 0); }));

    // As the import stores rows: one write batch around the walk.
    std::vector<double> inserts;
    for (int round = 0; round < 3; ++round) {
        inserts.push_back(timeMs([&] {
            WriteBatch batch(*k);
            for (int i = 0; i < 10000; ++i) {
                k->insert();
                k->setValue(QStringLiteral("Name"), QStringLiteral("Новый получатель %1").arg(i));
                k->post();
            }
            batch.commit();
        }));
    }
    // One committed transaction per row, as the editor stores a single recipient.
    const double singleInserts = timeMs([&] {
        for (int i = 0; i < 1000; ++i) {
            k->insert();
            k->setValue(QStringLiteral("Name"), QStringLiteral("Одиночный %1").arg(i));
            k->post();
        }
    });

    std::printf("table layer, %d recipients\n", count);
    std::printf("  open and load (all tables):      %8.1f ms  (target <= 400)\n", median(opens));
    std::printf("  filter pass, search over 5 texts: %8.1f ms  (target <= 20; %d rows passed)\n",
                median(filters), passing);
    std::printf("  edit+post walk over every row:    %8.1f ms  (target <= 1000)\n", median(walks));
    std::printf("  10 000 inserts with the key rule, one batch: %8.1f ms  (target <= 300)\n",
                median(inserts));
    std::printf("  1 000 inserts, each committed alone:          %8.1f ms\n", singleInserts);
    std::printf("  resident memory: %.1f MiB now, %.1f MiB peak  (target <= 120)\n",
                SampleAddressBook::residentMiB(), SampleAddressBook::peakResidentMiB());
    return 0;
}
