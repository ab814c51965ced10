// The register for 1000 and for 10 000 recipients, 1000 notification blanks and 1000
// inventories to PDF through the batch mode: pages per second and peak memory.
#include "bench/benchfigure.h"
#include "bench/sampleaddressbook.h"
#include "postforms/postformbatchexport.h"
#include "tests/postforms/postformfixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTextStream>

#include <cstdio>
#include <ctime>

namespace {

// Pages of a PDF as poppler counts them; -1 without pdfinfo.
int pdfPages(const QString& fileName)
{
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {fileName});
    if (!process.waitForFinished(60000))
        return -1;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        if (line.startsWith("Pages:"))
            return line.mid(6).trimmed().toInt();
    }
    return -1;
}

// Processor time (user + system) of this process so far, in seconds.
double processorSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec + now.tv_nsec / 1e9;
}

bool exportForm(const QString& baseFolder, const char* form, const QString& output, double* seconds,
                double* processor)
{
    QDir::setCurrent(baseFolder);
    QString errText;
    QTextStream err(&errText);
    QElapsedTimer timer;
    const double processorBefore = processorSeconds();
    timer.start();
    const int code =
        PostFormBatchExport::run(QString::fromLatin1(form), output, QDir::currentPath(), err);
    *seconds = timer.nsecsElapsed() / 1e9;
    *processor = processorSeconds() - processorBefore;
    err.flush();
    if (code != 0)
        std::fprintf(stderr, "form %s failed (%d): %s\n", form, code, qPrintable(errText));
    return code == 0;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    // BENCH_RECIPIENTS=10000 sets the count.
    const int kRecipients = qEnvironmentVariableIntValue("BENCH_RECIPIENTS") > 0
                                ? qEnvironmentVariableIntValue("BENCH_RECIPIENTS")
                                : 1000;

    PostFormFixture fixture;
    if (!fixture.isValid()) {
        std::fprintf(stderr, "fixture: %s\n", qPrintable(fixture.error()));
        return 1;
    }
    fixture.addSender(QStringLiteral("ООО «Ромашка»"), QStringLiteral("190000"), true);
    fixture.close();
    QString error;
    if (!SampleAddressBook::fill(fixture.databaseFolder(), kRecipients, &error)) {
        std::fprintf(stderr, "address book: %s\n", qPrintable(error));
        return 1;
    }
    // Everyone registered with a notification and an inventory.
    {
        const QString connection = QStringLiteral("bench_postforms");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(fixture.databaseFolder() + QStringLiteral("/Klient.DB"));
            if (!db.open() || !QSqlQuery(db).exec(QStringLiteral(
                                  "UPDATE Klient SET MetZakaz = 'True', MetUvedomlenie = 'True', "
                                  "MetOpis = 'True'"))) {
                std::fprintf(stderr, "could not mark the recipients\n");
                return 1;
            }
        }
        QSqlDatabase::removeDatabase(connection);
    }
    const double peakBefore = SampleAddressBook::peakResidentMiB();

    // The register's pace is judged on 10 000 recipients, a register of some 480 pages: at
    // 1000 (49 pages) half the time goes to starting the font system and learning the fonts'
    // letters, once per process, and the figure says more about that than about the pages.
    const bool longRegister = kRecipients >= 10000;
    const struct
    {
        const char* form;
        const char* what;
        const char* goal;
    } runs[] = {{"103", "register rows", longRegister ? ">= 1000" : ""},
                {"119", "notification blanks", ">= 1000"},
                {"107", "inventories", ""}};
    // BENCH_FORMS=103 picks forms.
    const QString picked = qEnvironmentVariable("BENCH_FORMS");
    for (const auto& run : runs) {
        if (!picked.isEmpty() && !picked.contains(QString::fromLatin1(run.form)))
            continue;
        const QString output =
            fixture.baseFolder() + QStringLiteral("/form%1.pdf").arg(QString::fromLatin1(run.form));
        double seconds = 0;
        double processor = 0;
        if (!exportForm(fixture.baseFolder(), run.form, output, &seconds, &processor))
            return 1;
        const int pages = pdfPages(output);
        if (qEnvironmentVariableIsSet("BENCH_KEEP_PDF"))
            QFile::copy(output, qEnvironmentVariable("BENCH_KEEP_PDF") +
                                    QString::fromLatin1(run.form) + QStringLiteral(".pdf"));
        std::printf("bench_postforms: form %s, %d %s to PDF in %.2f s (%.2f s processor): "
                    "%d pages, %.1f pages/s of processor time; "
                    "peak memory %.1f MiB (%.1f MiB before the exports); PDF %.2f MB\n",
                    run.form, kRecipients, run.what, seconds, processor, pages, pages / processor,
                    SampleAddressBook::peakResidentMiB(), peakBefore,
                    QFile(output).size() / 1048576.0);
        benchFigure(QByteArray("form ") + run.form + ", " + QByteArray::number(kRecipients) + " " +
                        run.what + ": pages per second of processor time",
                    pages / processor, "pages/s", run.goal);
    }
    // The register of 10 000 recipients, in a process of its own so that it starts as cold.
    if (!qEnvironmentVariableIsSet("BENCH_RECIPIENTS") && picked.isEmpty()) {
        std::fflush(stdout);
        QProcess longer;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("BENCH_RECIPIENTS"), QStringLiteral("10000"));
        environment.insert(QStringLiteral("BENCH_FORMS"), QStringLiteral("103"));
        longer.setProcessEnvironment(environment);
        longer.setProcessChannelMode(QProcess::ForwardedChannels);
        longer.start(QCoreApplication::applicationFilePath(), {});
        if (!longer.waitForFinished(-1) || longer.exitCode() != 0)
            return 1;
    }
    return 0;
}
