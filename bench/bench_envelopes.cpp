// C5 envelopes to PDF through the batch mode, at 1 000, 10 000 and 100 000 recipients: pages
// per second and peak memory of the whole process that writes them.
#include "bench/benchfigure.h"
#include "bench/sampleaddressbook.h"
#include "envelopes/envelopebatchexport.h"
#include "tests/envelopes/envelopefixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTextStream>

#include <sys/resource.h>

#include <cstdio>

namespace {

// Processor time (user + system) of the children waited for so far, in seconds.
double childProcessorSeconds()
{
    // RUSAGE_CHILDREN counts only children that have ended and been waited for. That is why
    // runOnce reads it once before starting the child and again after waitForFinished.
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The export as the program runs it, in a process of its own so that its peak memory is
// measured alone: argv = --child BASEFOLDER OUTPUT.
int runChild(int argc, char** argv)
{
    // The child needs a QGuiApplication, and the font at ZIPCODE_FONT_PATH registered, before the
    // export runs.
    QGuiApplication app(argc, argv);
    QFontDatabase::addApplicationFont(QStringLiteral(ZIPCODE_FONT_PATH));
    // argv[2] is the base folder. The export is given QDir::currentPath() as its folder, so this
    // change of directory is what points it at the fixture.
    QDir::setCurrent(QString::fromLocal8Bit(argv[2]));
    QString errText;
    QTextStream err(&errText);
    const int code = EnvelopeBatchExport::run(
        {QStringLiteral("C5"), {}, QString::fromLocal8Bit(argv[3]), QDir::currentPath()}, err);
    err.flush();
    // The error text goes to stderr, which the parent copies to its own stderr when the exit code
    // is not zero.
    if (code != 0) {
        std::fprintf(stderr, "batch failed (%d): %s\n", code, qPrintable(errText));
        return code;
    }
    std::printf("%.1f\n", SampleAddressBook::peakResidentMiB());
    return 0;
}

// Each call makes a new fixture with one sender and a 300 by 150 logo, fills it with envelopes
// recipients and times one child. *peakMiB is written only on success.
bool runOnce(int envelopes, double* peakMiB)
{
    EnvelopeFixture fixture;
    if (!fixture.isValid()) {
        std::fprintf(stderr, "fixture: %s\n", qPrintable(fixture.error()));
        return false;
    }
    QImage logo(300, 150, QImage::Format_RGB32);
    logo.fill(Qt::darkBlue);
    logo.save(fixture.baseFolder() + QStringLiteral("/logo.bmp"));
    fixture.addSender(QStringLiteral("ООО «Ромашка»"), true, QStringLiteral("logo.bmp"));
    fixture.close();
    QString error;
    if (!SampleAddressBook::fill(fixture.databaseFolder(), envelopes, &error, true)) {
        std::fprintf(stderr, "fill: %s\n", qPrintable(error));
        return false;
    }

    const QString output = fixture.baseFolder() + QStringLiteral("/envelopes.pdf");
    // BENCH_WRAP="valgrind --tool=callgrind" runs the child under a profiler.
    QStringList command = qEnvironmentVariable("BENCH_WRAP").split(u' ', Qt::SkipEmptyParts);
    command << QCoreApplication::applicationFilePath() << QStringLiteral("--child")
            << fixture.baseFolder() << output;
    QProcess child;
    QElapsedTimer timer;
    const double processorBefore = childProcessorSeconds();
    timer.start();
    child.start(command.first(), command.mid(1));
    if (!child.waitForFinished(-1) || child.exitCode() != 0) {
        std::fprintf(stderr, "%s", child.readAllStandardError().constData());
        return false;
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    const double processor = childProcessorSeconds() - processorBefore;
    // Output that does not parse as a number gives 0.
    const double peak = child.readAllStandardOutput().trimmed().toDouble();
    std::printf("bench_envelopes: %6d C5 envelopes to PDF in %6.2f s whole-process "
                "(%.2f s processor): %5.0f pages/s of processor time (goal 2000); "
                "peak memory %.1f MiB; PDF %.1f MiB\n",
                envelopes, seconds, processor, envelopes / processor, peak,
                QFile(output).size() / 1048576.0);
    const QByteArray what = QByteArray::number(envelopes) + " C5 envelopes to PDF";
    // Processor time of the child, not wall time, divides the count: 10 000 envelopes in 5 s of
    // processor time make 2000 pages/s.
    benchFigure(what + ": pages per second of processor time", envelopes / processor, "pages/s",
                ">= 2000");
    benchFigure(what + ": peak memory", peak, "MiB", "");
    *peakMiB = peak;
    if (qEnvironmentVariableIsSet("BENCH_KEEP_PDF"))
        QFile::copy(output, qEnvironmentVariable("BENCH_KEEP_PDF"));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // The same binary acts as the child when called with exactly --child and two paths.
    if (argc == 4 && qstrcmp(argv[1], "--child") == 0)
        return runChild(argc, argv);
    QCoreApplication app(argc, argv);
    // BENCH_ENVELOPES=1000 picks one run.
    QList<int> counts{1000, 10000, 100000};
    if (qEnvironmentVariableIsSet("BENCH_ENVELOPES"))
        counts = {qEnvironmentVariableIntValue("BENCH_ENVELOPES")};
    QHash<int, double> peaks;
    for (int count : counts) {
        // peaks[count] creates the entry before runOnce fills it, and the first failed run ends
        // the program with 1.
        if (!runOnce(count, &peaks[count]))
            return 1;
    }
    // Memory must not grow with the number of envelopes.
    if (peaks.contains(10000) && peaks.contains(100000))
        benchFigure("C5 envelopes: peak memory at 100 000 over the peak at 10 000",
                    peaks[100000] - peaks[10000], "MiB", "<= 5");
    return 0;
}
