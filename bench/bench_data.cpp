// Figures for the table layer over a 100 000-recipient address book.
#include "bench/benchfigure.h"
#include "bench/sampleaddressbook.h"
#include "data/cursor.h"
#include "data/schema.h"
#include "data/sqlitetablestore.h"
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
#include <ctime>
#include <vector>

namespace {

// Wall time, and the process's own processor time: on a machine shared with other work the
// second shows what the code costs when the first is swollen by waiting for a core.
struct Timing
{
    double wall = 0;
    double cpu = 0;
};

// Processor time used by this process so far, summed over all its threads, in ms: tv_sec times
// 1000 plus tv_nsec over a million.
double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// The median wall time, in ms.
double medianWall(std::vector<Timing> values)
{
    // Picks element size/2 after sorting by wall time, which is the third of five runs or the
    // second of three. It needs at least one value.
    std::sort(values.begin(), values.end(),
              [](const Timing& a, const Timing& b) { return a.wall < b.wall; });
    return values[values.size() / 2].wall;
}

// Sorts by wall time and keeps that middle run, then sorts again by processor time, so the two
// medians printed may come from different runs.
QByteArray median(std::vector<Timing> values)
{
    std::sort(values.begin(), values.end(),
              [](const Timing& a, const Timing& b) { return a.wall < b.wall; });
    const Timing wall = values[values.size() / 2];
    std::sort(values.begin(), values.end(),
              [](const Timing& a, const Timing& b) { return a.cpu < b.cpu; });
    return QByteArray::number(wall.wall, 'f', 1) + " ms (cpu " +
           QByteArray::number(values[values.size() / 2].cpu, 'f', 1) + " ms)";
}

// Runs f once. The processor clock is read before the wall timer starts, and the braced list reads
// the wall time before the second processor reading.
template <typename F> Timing timeMs(F&& f)
{
    QElapsedTimer timer;
    const double cpu = cpuMs();
    timer.start();
    f();
    return {double(timer.nsecsElapsed()) / 1e6, cpuMs() - cpu};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // A positive BENCH_RECIPIENTS sets the book's size; an unset, zero, negative or unparsable
    // value gives 100 000.
    const int count = qEnvironmentVariableIntValue("BENCH_RECIPIENTS") > 0
                          ? qEnvironmentVariableIntValue("BENCH_RECIPIENTS")
                          : 100000;
    // The folder and every table made in it go away when dir is destroyed at the end of main.
    QTemporaryDir dir;
    const QString base = dir.path() + QStringLiteral("/system");
    QDir().mkpath(base + QStringLiteral("/db"));
    QString error;
    if (!TableMaker::createAll(base + QStringLiteral("/db"), &error) ||
        !SampleAddressBook::fill(base + QStringLiteral("/db"), count, &error)) {
        std::fprintf(stderr, "set-up failed: %s\n", qPrintable(error));
        return 1;
    }

    SampleAddressBook::forgetSetUpMemory();
    std::vector<Timing> opens;
    // Five separate data modules open all tables. Only DataModuleCreate is inside the timed
    // lambda, so building and destroying each TDM is not counted.
    for (int i = 0; i < 5; ++i) {
        TDM probe;
        opens.push_back(timeMs([&] { probe.DataModuleCreate(base); }));
    }
    // The recipients' part of the start, step by step.
    std::vector<Timing> loads, orders;
    // Each round makes a new cursor on Klient.DB, so every load and every switch to the Name1
    // order starts from an unopened cursor. The order is timed apart from the load.
    for (int i = 0; i < 5; ++i) {
        Cursor klient(Schema::klient());
        klient.setStore(std::make_shared<SqliteTableStore>(
            base + QStringLiteral("/db"), QStringLiteral("Klient.DB"), klient.tableName()));
        loads.push_back(timeMs([&] { klient.open(); }));
        orders.push_back(timeMs([&] { klient.setIndexName(QStringLiteral("Name1")); }));
    }
    // This is the module every later step works on; k belongs to it and is used until main
    // returns.
    TDM dm;
    dm.DataModuleCreate(base);
    Cursor* k = dm.Klient();
    // Taken with the tables open and before any search, mark or insert, for the first figure of
    // the memory line.
    const double openedMiB = SampleAddressBook::residentMiB();

    // The search row's own test over the five texts.
    SearchFilter search;
    search.bindFields(*k);
    dm.setSearchTest([&](const RowRef& row) { return search.matches(row); });
    // Tag 1 is set only around the searches. It is put back to 0, together with switching
    // filtering off, after them.
    dm.setTag(1);
    // One text per search box, in box order. The loop reads s.at(box) for every box below
    // BoxCount, so each list needs that many entries.
    const QList<QStringList> searches = {{"иван", "", "", "", ""},
                                         {"", "12", "", "", ""},
                                         {"ов", "", "москва", "клиент", ""},
                                         {"ёлкин", "", "", "", ""},
                                         {"", "", "ленина", "", "договор"}};
    std::vector<Timing> filters;
    int passing = 0;
    for (const QStringList& s : searches) {
        for (int box = 0; box < SearchFilter::BoxCount; ++box)
            search.setText(SearchFilter::Box(box), s.at(box));
        filters.push_back(timeMs([&] { k->setFiltered(true); }));
        passing += k->recordCount();
    }
    if (qEnvironmentVariableIsSet("BENCH_FILTER_MIN")) {
        search.setText(SearchFilter::Box(0), QStringLiteral("иван"));
        for (int box = 1; box < SearchFilter::BoxCount; ++box)
            search.setText(SearchFilter::Box(box), QString());
        // The minimum of 30 runs is kept for wall and processor time separately, so the two may
        // come from different runs.
        double best = 1e9, bestCpu = 1e9;
        for (int i = 0; i < 30; ++i) {
            const Timing t = timeMs([&] { k->setFiltered(true); });
            best = std::min(best, t.wall);
            bestCpu = std::min(bestCpu, t.cpu);
        }
        std::printf("  filter pass best of 30: %.1f ms (cpu %.1f)\n", best, bestCpu);
    }
    dm.setTag(0);
    k->setFiltered(false);

    std::vector<Timing> walks;
    // i % 2 == 0 gives true, false, true over the three walks.
    for (int i = 0; i < 3; ++i)
        walks.push_back(timeMs([&] { PrintMarks::setSimpleOnVisibleRows(*k, i % 2 == 0); }));

    // As the import stores rows: one write batch around the walk.
    std::vector<Timing> inserts;
    // Each round inserts 10 000 rows into the same table, and the single inserts below add 1 000
    // more, all before the memory line reads recordCount.
    for (int round = 0; round < 3; ++round) {
        inserts.push_back(timeMs([&] {
            WriteBatch batch(*k);
            for (int i = 0; i < 10000; ++i) {
                k->insert();
                k->setValue(QStringLiteral("Name"), QStringLiteral("Новый получатель %1").arg(i));
                k->post();
            }
            // commit runs inside the timed lambda, so storing the batch is part of each round's
            // figure.
            batch.commit();
        }));
    }
    // One committed transaction per row, as the editor stores a single recipient.
    const Timing singleInserts = timeMs([&] {
        for (int i = 0; i < 1000; ++i) {
            k->insert();
            k->setValue(QStringLiteral("Name"), QStringLiteral("Одиночный %1").arg(i));
            k->post();
        }
    });

    std::printf("table layer, %d recipients\n", count);
    std::printf("  open and load (all tables):       %s  (target <= 400)\n",
                median(opens).constData());
    std::printf("    recipients: load %s, order by name %s\n", median(loads).constData(),
                median(orders).constData());
    std::printf("  filter pass, search over 5 texts: %s  (target <= 20; %d rows passed)\n",
                median(filters).constData(), passing);
    std::printf("  edit+post walk over every row:    %s  (target <= 1000)\n",
                median(walks).constData());
    std::printf("  10 000 inserts with the key rule, one batch: %s  (target <= 300)\n",
                median(inserts).constData());
    std::printf("  1 000 inserts, each committed alone:          %s\n",
                median({singleInserts}).constData());
    std::printf("  resident memory: %.1f MiB with the tables open, %.1f MiB now (%d rows), "
                "%.1f MiB peak  (target <= 120)\n",
                openedMiB, SampleAddressBook::residentMiB(), k->recordCount(),
                SampleAddressBook::peakResidentMiB());
    // Only wall-time medians are passed to benchFigure; the processor medians appear only in the
    // printed lines.
    benchFigure("table layer, 100 000 recipients: open and load", medianWall(opens), "ms",
                "<= 400");
    benchFigure("table layer: filter pass, search over 5 texts", medianWall(filters), "ms",
                "<= 20");
    benchFigure("table layer: edit and post every row", medianWall(walks), "ms", "<= 1000");
    benchFigure("table layer: 10 000 inserts with the key rule", medianWall(inserts), "ms",
                "<= 300");
    benchFigure("table layer: resident memory, peak", SampleAddressBook::peakResidentMiB(), "MiB",
                "<= 100");
    return 0;
}
