// The main window over 100 000 recipients: start to shown window, keystroke in the
// recipient search box to the repainted list, mark all and clear all over every row.
#include "app/headergrid.h"
#include "app/programwindows.h"
#include "app/tformvozaziz.h"
#include "bench/benchfigure.h"
#include "bench/sampleaddressbook.h"
#include "controls/recordpanelgrid.h"
#include "data/cursor.h"
#include "data/datasource.h"
#include "data/tdm.h"
#include "tests/support/testinstall.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <cstdio>

namespace {

constexpr int kRecipients = 100000;

// Counts paints of the list, to show that a bulk walk does not redraw it per row.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

double ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// The program as it starts, in a process of its own: the set-up's leftovers would distort
// both the start and the memory. argv = --child BASEFOLDER.
int runChild(int argc, char** argv)
{
    QElapsedTimer timer;
    timer.start();
    QApplication app(argc, argv);
    QDir::setCurrent(QString::fromLocal8Bit(argv[2]));
    ProgramWindows windows;
    TFormVozaziz* window = windows.FormVozaziz();
    const double builtMs = ms(timer);
    // A benchmark never reaches out to the vendor's server.
    window->Timer1()->stop();
    RecordPanelGrid* grid = window->DBCtrlGrid1();
    PaintCounter counter;
    grid->viewport()->installEventFilter(&counter);
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return 1;
    while (counter.paints == 0)
        QApplication::processEvents();
    const double startMs = ms(timer);
    Cursor* klient = windows.DM()->Klient();
    std::printf("main window, %d recipients\n", klient->recordCount());
    std::printf("  start to shown window:          %8.1f ms (target <= 400), resident %.1f MiB\n",
                startMs, SampleAddressBook::residentMiB());
    benchFigure("main window, 100 000 recipients: start to shown window", startMs, "ms", "<= 400");
    std::printf("    of which: tables and windows made %.1f ms, shown and painted %.1f ms\n",
                builtMs, startMs - builtMs);
    // What the window does once it is up happens before anybody can type.
    QApplication::processEvents();
    // BENCH_START_ONLY=1 stops here, for profiling the start alone.
    if (qEnvironmentVariableIsSet("BENCH_START_ONLY"))
        return 0;
    // BENCH_SORT=1 times the list sorted by name, backwards and back, as the start sorts it.
    if (qEnvironmentVariableIsSet("BENCH_SORT")) {
        QList<double> sorts;
        for (int i = 0; i < 3; ++i) {
            for (const char* index : {"Name2", "Name1"}) {
                QElapsedTimer t;
                t.start();
                klient->setIndexName(QLatin1String(index));
                sorts << ms(t);
            }
        }
        std::sort(sorts.begin(), sorts.end());
        std::printf("  sorted by name:                 %8.1f ms median, %.1f ms least\n",
                    sorts.at(sorts.size() / 2), sorts.first());
    }

    // Keystrokes in each search box: typing narrows, deleting widens; each ends with the list
    // repainted.
    window->sBitBtn10Click();
    struct Typed
    {
        const char* box;
        QWidget* editor;
        QString text;
    };
    const QList<Typed> typing = {
        {"name", window->sEditKomu(), QStringLiteral("иванов")},
        {"index", window->sEditIndex(), QStringLiteral("1010")},
        {"address", window->sEditAdres(), QStringLiteral("ленина")},
        {"group", window->sComboBoxGruppa()->lineEdit(), QStringLiteral("клиент")},
        {"note", window->sEditPrm(), QStringLiteral("договор")}};
    QList<double> strokes;
    int narrowed = 0;
    QByteArray perBox;
    for (const Typed& typed : typing) {
        QList<double> boxStrokes;
        auto stroke = [&](Qt::Key key, const QString& text) {
            QElapsedTimer t;
            t.start();
            QTest::sendKeyEvent(QTest::Press, typed.editor, key, text, Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, typed.editor, key, text, Qt::NoModifier);
            grid->viewport()->repaint();
            boxStrokes << ms(t);
            // BENCH_STROKES=1 prints every stroke, to find the slow ones.
            if (qEnvironmentVariableIsSet("BENCH_STROKES"))
                std::printf("    %s %s -> %d rows: %.1f ms\n", typed.box,
                            key == Qt::Key_Backspace ? "backspace" : qPrintable(text),
                            klient->recordCount(), boxStrokes.last());
        };
        for (const QChar ch : typed.text)
            stroke(Qt::Key_unknown, QString(ch));
        if (typed.editor == window->sEditKomu())
            narrowed = klient->recordCount();
        for (qsizetype i = 0; i < typed.text.size(); ++i)
            stroke(Qt::Key_Backspace, QString());
        double boxSum = 0;
        for (double s : boxStrokes)
            boxSum += s;
        perBox +=
            QByteArray(perBox.isEmpty() ? "" : ", ") + typed.box + ' ' +
            QByteArray::number(boxSum / boxStrokes.size(), 'f', 1) + '/' +
            QByteArray::number(*std::max_element(boxStrokes.begin(), boxStrokes.end()), 'f', 1);
        strokes += boxStrokes;
    }
    double sum = 0;
    for (double s : strokes)
        sum += s;
    std::printf("  keystroke to repainted list:    %8.1f ms mean, %.1f ms worst over %lld "
                "strokes in the five boxes (target <= 16 mean, 20 worst); \"иванов\" leaves %d "
                "rows\n",
                sum / strokes.size(), *std::max_element(strokes.begin(), strokes.end()),
                qint64(strokes.size()), narrowed);
    benchFigure("main window: keystroke to repainted list, worst",
                *std::max_element(strokes.begin(), strokes.end()), "ms", "<= 20");
    std::printf("    mean/worst by box, ms: %s\n", perBox.constData());
    QLineEdit* box = window->sEditKomu();
    // Where a keystroke's time goes, with "иван" in the box.
    box->setText(QStringLiteral("иван"));
    QElapsedTimer part;
    part.start();
    window->sBitBtn7Click();
    const double filterMs = ms(part);
    part.restart();
    grid->viewport()->repaint();
    const double paintMs = ms(part);
    box->clear();
    part.restart();
    window->sBitBtn7Click();
    const double emptyMs = ms(part);
    std::printf("    of which: search re-applied %.1f ms (%.1f ms with the boxes empty), list "
                "repainted %.1f ms\n",
                filterMs, emptyMs, paintMs);
    window->sBitBtn10Click();

    int changes = 0;
    QObject::connect(windows.DM()->DSKlient(), &DataSource::dataChange, [&] { ++changes; });
    auto bulk = [&](const char* what, auto&& action) {
        counter.paints = 0;
        changes = 0;
        QElapsedTimer t;
        t.start();
        action();
        QApplication::processEvents();
        std::printf("  %-32s%8.1f ms (%d list paints, %d data-change notices)\n", what, ms(t),
                    counter.paints, changes);
    };
    bulk("mark all (title click):", [&] { window->sDBGrid1TitleClick(0); });
    bulk("clear all marks:", [&] { window->sBitBtn8Click(); });
    std::printf("  resident memory:                %8.1f MiB now, %.1f MiB peak "
                "(target <= 100)\n",
                SampleAddressBook::residentMiB(), SampleAddressBook::peakResidentMiB());
    benchFigure("main window: resident memory, peak", SampleAddressBook::peakResidentMiB(), "MiB",
                "<= 100");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--child") == 0)
        return runChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestInstall install;
    QString error;
    // A complete sender, so that the first showing does not stop to ask for one.
    if (!install.isValid() || !install.addCompleteSender() ||
        !SampleAddressBook::fill(install.databaseFolder(), kRecipients, &error)) {
        std::fprintf(stderr, "set-up failed: %s %s\n", qPrintable(install.error()),
                     qPrintable(error));
        return 1;
    }
    std::fflush(stdout);
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    // In the environment Start gives the program.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains(QStringLiteral("GLIBC_TUNABLES")))
        env.insert(QStringLiteral("GLIBC_TUNABLES"), QStringLiteral("glibc.malloc.hugetlb=1"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--child"), install.baseFolder()});
    if (!child.waitForFinished(-1))
        return 1;
    return child.exitCode();
}
