// Figures for the tables on a PostgreSQL server (a private one, over its Unix socket): a
// 100 000-recipient list loaded, the program's window started on it, the list marked and
// added to, and four seats writing at once.
#include "app/programwindows.h"
#include "app/startguard.h"
#include "app/tformvozaziz.h"
#include "bench/benchfigure.h"
#include "bench/sampleaddressbook.h"
#include "controls/recordpanelgrid.h"
#include "data/cursor.h"
#include "data/pgsession.h"
#include "data/schema.h"
#include "data/serverchangelistener.h"
#include "data/tdm.h"
#include "exchange/recipientimport.h"
#include "recipients/printmarks.h"
#include "spreadsheet/sheetdata.h"
#include "tests/support/privatepgserver.h"
#include "tests/support/serverinstall.h"
#include "tests/support/serverseat.h"
#include "tests/support/testinstall.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

double processorMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Wall and processor time of one step, in ms.
struct Step
{
    double wall = 0;
    double processor = 0;
};

template <typename F> Step measure(F&& f)
{
    QElapsedTimer timer;
    const double before = processorMs();
    timer.start();
    f();
    return {double(timer.nsecsElapsed()) / 1e6, processorMs() - before};
}

Step medianOf(std::vector<Step> steps)
{
    std::sort(steps.begin(), steps.end(),
              [](const Step& a, const Step& b) { return a.wall < b.wall; });
    return steps[steps.size() / 2];
}

void report(const char* what, const Step& step, const char* goal)
{
    std::printf("  %-44s %8.1f ms wall, %8.1f ms processor  (goal %s)\n", what, step.wall,
                step.processor, goal);
}

// Texts of recipients as varied as a real list, made on the server in one statement.
void fillRecipients(PgSession& server, int count)
{
    server.exec(
        QStringLiteral("INSERT INTO klient (kod, name, indexpost, adres, kateg, prm) SELECT g, "
                       "'Получатель ' || substr(md5(g::text), 1, 12), lpad((g % 999999)::text, 6, "
                       "'0'), 'г. Москва, ул. Ленина, д. ' || g, 'Клиенты', '' FROM "
                       "generate_series(1, $1::int) g"),
        {count});
}

SheetData importSheet(int rows, int round)
{
    SheetData sheet;
    for (int i = 0; i < rows; ++i) {
        const int row = RecipientImport::kFirstRow + i;
        sheet.setCell(row, 1, {QStringLiteral("Новый %1-%2").arg(round).arg(i)}, rows);
        sheet.setCell(row, 2, {QStringLiteral("101000")}, rows);
        sheet.setCell(row, 3, {QStringLiteral("г. Тверь, ул. Новая, д. %1").arg(i)}, rows);
    }
    return sheet;
}

// One seat of several writing at once: each round adds a recipient, marks it and logs a
// print of it, as a clerk's print run does, while the seat takes in the others' changes.
// Prints "seat|rounds|largest wait in ms|wall in ms".
int runSeat(const DatabaseSettings& settings, int rounds)
{
    Seat klient(settings, Schema::klient());
    Seat log(settings, Schema::printDay());
    QString problem;
    const auto listener = ServerChangeListener::open(settings, &problem);
    if (!listener) {
        std::fprintf(stderr, "%s\n", qPrintable(problem));
        return 1;
    }
    listener->follow(&klient.cursor);
    double largest = 0;
    QElapsedTimer all;
    all.start();
    for (int round = 0; round < rounds; ++round) {
        const Step step = measure([&] {
            addRecipient(klient.cursor,
                         QStringLiteral("Место %1, получатель %2").arg(settings.seat).arg(round));
            klient.cursor.setValue(QStringLiteral("MetPrint"), QStringLiteral("True"));
            klient.cursor.post();
            Cursor& printDay = log.cursor;
            printDay.insert();
            printDay.setValue(QStringLiteral("KodKlient"), klient.cursor.value("Kod"));
            printDay.setValue(QStringLiteral("Data"), QDate::currentDate());
            printDay.post();
            QCoreApplication::processEvents();
        });
        largest = std::max(largest, step.wall);
    }
    std::printf("seat|%d|%.1f|%.1f\n", rounds, largest, double(all.nsecsElapsed()) / 1e6);
    return 0;
}

// The program's window as it starts on the server that BASEFOLDER's marvento.ini names, in
// a process of its own, from the process's start to the painted list.
// argv = --window BASEFOLDER. Prints "window|ms to shown|ms to built|processor ms|resident
// MiB|rows".
int runWindow(int argc, char** argv)
{
    QElapsedTimer timer;
    timer.start();
    QApplication app(argc, argv);
    const QString baseFolder = QString::fromLocal8Bit(argv[2]);
    QDir::setCurrent(baseFolder);
    Database database;
    if (!openDatabaseOrEnd(baseFolder, nullptr, &database))
        return 1;
    ProgramWindows windows(database);
    TFormVozaziz* window = windows.FormVozaziz();
    const double builtMs = double(timer.nsecsElapsed()) / 1e6;
    // A benchmark never reaches out to the vendor's server.
    window->Timer1()->stop();
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return 1;
    // Painted at once, so that the figure ends with the list on the screen whether or not
    // the exposure has painted it yet.
    window->DBCtrlGrid1()->viewport()->repaint();
    std::printf("window|%.1f|%.1f|%.1f|%.1f|%d\n", double(timer.nsecsElapsed()) / 1e6, builtMs,
                processorMs(), SampleAddressBook::residentMiB(),
                windows.DM()->Klient()->recordCount());
    return 0;
}

// The window's start, three times, each in a fresh process; the median is reported.
void measureWindowStart(const PrivatePgServer& server, const QString& name)
{
    TestInstall install;
    if (!install.isValid() ||
        !ServerInstall::writeIni(install.baseFolder(),
                                 ServerInstall::section(server, name, QStringLiteral("a"))) ||
        !install.addCompleteSender()) {
        std::fprintf(stderr, "window set-up failed\n");
        return;
    }
    // Each start as the child tells it: to the shown window, to the built window, processor
    // time, resident memory.
    std::vector<std::array<double, 4>> starts;
    int rows = 0;
    for (int i = 0; i < 3; ++i) {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--window"), install.baseFolder()});
        child.waitForFinished(600000);
        const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split('|');
        if (fields.size() != 6 || fields.first() != "window") {
            std::fprintf(stderr, "the window did not start: %s\n",
                         child.readAllStandardError().constData());
            return;
        }
        starts.push_back({fields.at(1).toDouble(), fields.at(2).toDouble(), fields.at(3).toDouble(),
                          fields.at(4).toDouble()});
        rows = fields.at(5).toInt();
    }
    std::sort(starts.begin(), starts.end());
    const std::array<double, 4>& median = starts.at(starts.size() / 2);
    std::printf("  %-44s %8.1f ms wall, %8.1f ms processor  (goal <= 1000)\n",
                "window: start to shown window", median[0], median[2]);
    std::printf("    tables and windows made at %.1f ms, resident %.1f MiB, %d rows\n", median[1],
                median[3], rows);
    benchFigure("server, 100 000 recipients: window start to shown window", median[0], "ms",
                "<= 1000");
}

// Four seats as separate processes against one server.
void runSeats(const PrivatePgServer& server, const QString& name)
{
    const int seats = 4;
    const int rounds = qEnvironmentVariableIntValue("BENCH_SEAT_ROUNDS") > 0
                           ? qEnvironmentVariableIntValue("BENCH_SEAT_ROUNDS")
                           : 200;
    std::vector<std::unique_ptr<QProcess>> processes;
    QElapsedTimer all;
    all.start();
    for (int s = 0; s < seats; ++s) {
        auto process = std::make_unique<QProcess>();
        process->start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--seat"), server.socketFolder(), name,
                        QStringLiteral("seat%1").arg(s), QString::number(rounds)});
        processes.push_back(std::move(process));
    }
    double largest = 0;
    int done = 0;
    for (auto& process : processes) {
        process->waitForFinished(600000);
        const QList<QByteArray> fields = process->readAllStandardOutput().trimmed().split('|');
        if (fields.size() != 4 || fields.first() != "seat") {
            std::fprintf(stderr, "a seat failed: %s\n", process->readAllStandardError().data());
            continue;
        }
        done += fields.at(1).toInt();
        largest = std::max(largest, fields.at(2).toDouble());
    }
    const double perSecond = done / (double(all.nsecsElapsed()) / 1e9);
    std::printf("  4 seats at once: %d rounds (add, mark, log a print) in all, %.1f rounds/s, "
                "largest wait %.1f ms\n",
                done, perSecond, largest);
    benchFigure("server, 4 seats at once: rounds of add, mark, log a print", perSecond, "per s",
                "");
    benchFigure("server, 4 seats at once: largest wait for a round", largest, "ms", "");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--window") == 0)
        return runWindow(argc, argv);
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() == 6 && arguments.at(1) == QStringLiteral("--seat")) {
        DatabaseSettings settings;
        settings.engine = DatabaseSettings::Engine::PostgreSql;
        settings.host = arguments.at(2);
        settings.port = 5432;
        settings.name = arguments.at(3);
        settings.user = QStringLiteral("postgres");
        settings.seat = arguments.at(4);
        try {
            return runSeat(settings, arguments.at(5).toInt());
        } catch (const DataError& e) {
            std::fprintf(stderr, "%s\n", qPrintable(e.message()));
            return 1;
        }
    }
    const int count = qEnvironmentVariableIntValue("BENCH_RECIPIENTS") > 0
                          ? qEnvironmentVariableIntValue("BENCH_RECIPIENTS")
                          : 100000;
    PrivatePgServer server;
    QString error;
    if (!server.isRunning() || !makeOffice(server, QStringLiteral("bench"), &error)) {
        std::fprintf(stderr, "set-up failed: %s %s\n", qPrintable(server.error()),
                     qPrintable(error));
        return 1;
    }
    const DatabaseSettings settings = seatOn(server, QStringLiteral("bench"), QStringLiteral("a"));
    {
        Seat setUp(settings, Schema::klient());
        fillRecipients(*setUp.database.session(), count);
        setUp.database.session()->exec(QStringLiteral("ANALYZE"));
    }
    std::vector<Step> loads;
    for (int i = 0; i < 3; ++i) {
        loads.push_back(measure([&] {
            Seat seat(settings, Schema::klient());
            seat.cursor.setIndexName(QStringLiteral("Name1"));
        }));
    }
    std::printf("server over a local socket, %d recipients\n", count);
    // Before the walks below add their rows: the window starts on `count` recipients.
    measureWindowStart(server, QStringLiteral("bench"));
    // A seat's first mark all makes its marks' rows; later ones change them. Each first on
    // a seat of its own.
    std::vector<Step> firstMarks;
    for (int i = 0; i < 3; ++i) {
        Seat fresh(seatOn(server, QStringLiteral("bench"), QStringLiteral("first%1").arg(i)),
                   Schema::klient());
        fresh.cursor.setIndexName(QStringLiteral("Name1"));
        firstMarks.push_back(
            measure([&] { PrintMarks::setSimpleOnVisibleRows(fresh.cursor, true); }));
    }
    Seat seat(settings, Schema::klient());
    seat.cursor.setIndexName(QStringLiteral("Name1"));
    PrintMarks::setSimpleOnVisibleRows(seat.cursor, true);
    std::vector<Step> marks;
    for (int i = 0; i < 3; ++i)
        marks.push_back(
            measure([&] { PrintMarks::setSimpleOnVisibleRows(seat.cursor, i % 2 != 0); }));
    std::vector<Step> imports;
    for (int round = 0; round < 3; ++round) {
        const SheetData sheet = importSheet(10000, round);
        imports.push_back(measure([&] {
            RecipientImport walk(seat.cursor);
            walk.run(sheet, QStringLiteral("bench.xlsx"));
        }));
    }
    report("start: the recipients loaded in name order", medianOf(loads), "<= 1000");
    report("a seat's first mark all", medianOf(firstMarks), "<= 1500");
    report("mark all", medianOf(marks), "<= 1500");
    report("import of 10 000 rows", medianOf(imports), "<= 1000");
    benchFigure("server, 100 000 recipients: start (load in name order)", medianOf(loads).wall,
                "ms", "<= 1000");
    benchFigure("server, 100 000 recipients: a seat's first mark all", medianOf(firstMarks).wall,
                "ms", "<= 1500");
    benchFigure("server, 100 000 recipients: mark all", medianOf(marks).wall, "ms", "<= 1500");
    benchFigure("server, 100 000 recipients: import of 10 000 rows", medianOf(imports).wall, "ms",
                "<= 1000");
    if (!qEnvironmentVariableIsSet("BENCH_NO_SEATS"))
        runSeats(server, QStringLiteral("bench"));
    return 0;
}
