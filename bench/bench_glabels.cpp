// The whole program against gLabels' batch tool on the same 1 000 C5 envelopes: both write a
// PDF with one envelope per recipient, the sender, a logo, the recipient's name, address and
// index, and the index once more in large figures. Runs only where glabels-3-batch is
// installed; it is never needed to build or test the program.
#include "bench/benchfigure.h"
#include "bench/sampleaddressbook.h"
#include "tests/envelopes/envelopefixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTextStream>

#include <cstdio>

namespace {

// Figures of one finished process as /usr/bin/time reports them, already converted to seconds and
// MiB.
struct ProcessFigures
{
    double wallSeconds = 0;
    double processorSeconds = 0;
    double peakMiB = 0;
};

// Runs a command under /usr/bin/time, which reports the whole process's figures on its last
// line of standard error.
bool measure(const QString& program, const QStringList& arguments, const QString& folder,
             ProcessFigures* figures)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    // The format prints the marker 'figures', then elapsed, user and system seconds and maximum
    // resident size, so a good last line splits into exactly five parts.
    process.start(
        QStringLiteral("/usr/bin/time"),
        QStringList{QStringLiteral("-f"), QStringLiteral("figures %e %U %S %M"), program} +
            arguments);
    // A failed start, a crash or a non-zero exit code all count as failure, and the command's
    // stderr is shown.
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed:\n%s\n", qPrintable(program),
                     process.readAllStandardError().constData());
        return false;
    }
    // The measured program's own stderr comes first; only the last line, written by time after the
    // program ends, is parsed.
    const QList<QByteArray> lines = process.readAllStandardError().trimmed().split('\n');
    const QList<QByteArray> parts = lines.last().split(' ');
    if (parts.size() != 5 || parts.first() != "figures") {
        std::fprintf(stderr, "no figures from /usr/bin/time: %s\n", lines.last().constData());
        return false;
    }
    figures->wallSeconds = parts[1].toDouble();
    // Processor time is user plus system seconds.
    figures->processorSeconds = parts[2].toDouble() + parts[3].toDouble();
    // %M is in kilobytes, so dividing by 1024 gives MiB: 204800 gives 200 MiB.
    figures->peakMiB = parts[4].toDouble() / 1024.0;
    return true;
}

QString csvField(QString text)
{
    // Wraps the text in quotes and doubles any inner quote, so commas and quotes in names and
    // addresses stay within one field.
    return u'"' + text.replace(u'"', QStringLiteral("\"\"")) + u'"';
}

// The recipients as gLabels reads them: a comma-separated file whose first line names the
// fields.
bool writeRecipientsCsv(const QString& dbFolder, const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QTextStream out(&file);
    out << "Name,Adres,IndexPost\n";
    // A named connection leaves the default one alone. removeDatabase comes after db and q have
    // left the inner block, since Qt wants no live handles on a connection it removes.
    const QString connection = QStringLiteral("bench-glabels");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(dbFolder + QStringLiteral("/Klient.DB"));
        if (!db.open())
            return false;
        QSqlQuery q(db);
        // Only rows whose MetPrint holds the text 'True', ordered by Name, in the column order of
        // the header line.
        q.exec(QStringLiteral("SELECT \"Name\",\"Adres\",\"IndexPost\" FROM \"Klient\" "
                              "WHERE \"MetPrint\"='True' ORDER BY \"Name\""));
        while (q.next())
            out << csvField(q.value(0).toString()) << u',' << csvField(q.value(1).toString())
                << u',' << csvField(q.value(2).toString()) << u'\n';
    }
    QSqlDatabase::removeDatabase(connection);
    return true;
}

// One text object at x, y, sized w by h in millimetres. what goes in unescaped, so it can hold a
// Field element; the last arg call fills %6 and %7 together.
QString text(double x, double y, double w, double h, double size, bool bold, const QString& what)
{
    return QStringLiteral(
               "<Object-text x=\"%1mm\" y=\"%2mm\" w=\"%3mm\" h=\"%4mm\" justify=\"Left\" "
               "valign=\"Top\" auto_shrink=\"False\" a0=\"1\" a1=\"0\" a2=\"0\" a3=\"1\" a4=\"0\" "
               "a5=\"0\"><Span font_family=\"Liberation Sans\" font_size=\"%5\" "
               "font_weight=\"%6\" font_italic=\"False\" color=\"0xff\" "
               "line_spacing=\"1\">%7</Span></Object-text>\n")
        .arg(x)
        .arg(y)
        .arg(w)
        .arg(h)
        .arg(size)
        .arg(bold ? QStringLiteral("Bold") : QStringLiteral("Regular"), what);
}

QString line(double x, double y, double dx, double dy)
{
    // A 0.5 pt line from x, y by dx and dy, in millimetres.
    return QStringLiteral("<Object-line x=\"%1mm\" y=\"%2mm\" dx=\"%3mm\" dy=\"%4mm\" "
                          "line_width=\"0.5pt\" line_color=\"0xff\" a0=\"1\" a1=\"0\" a2=\"0\" "
                          "a3=\"1\" a4=\"0\" a5=\"0\"/>\n")
        .arg(x)
        .arg(y)
        .arg(dx)
        .arg(dy);
}

// A C5 envelope drawn like ours: sender top left, logo, recipient bottom right, the index
// twice.
bool writeGlabelsDocument(const QString& fileName, const QString& csv, const QString& logo)
{
    // Positions in millimetres on the 229 by 162 mm label defined in the template below.
    QString objects;
    objects += text(5, 5, 15, 5, 6, false, QStringLiteral("От кого"));
    objects += text(20, 3, 90, 7, 12, true, QStringLiteral("ООО «Ромашка»"));
    objects += line(20, 10, 90, 0);
    objects += text(5, 13, 15, 5, 6, false, QStringLiteral("Откуда"));
    objects += text(20, 11, 90, 7, 12, true, QStringLiteral("Санкт-Петербург, Невский, 1"));
    objects += line(20, 18, 90, 0);
    objects += line(5, 26, 105, 0);
    objects += text(68, 28, 40, 3, 4, false, QStringLiteral("Индекс места отправления"));
    objects += text(70, 31, 30, 6, 10, true, QStringLiteral("190000"));
    objects += QStringLiteral("<Object-image x=\"15mm\" y=\"50mm\" w=\"80mm\" h=\"40mm\" "
                              "src=\"%1\" a0=\"1\" a1=\"0\" a2=\"0\" a3=\"1\" a4=\"0\" "
                              "a5=\"0\"/>\n")
                   .arg(logo);
    objects += line(205, 5, 20, 0);
    objects += line(225, 5, 0, 20);
    objects += text(110, 100, 10, 5, 6, false, QStringLiteral("Кому"));
    objects += text(122, 98, 100, 14, 12, true, QStringLiteral("<Field name=\"Name\"/>"));
    objects += line(122, 105, 100, 0);
    objects += line(122, 112, 100, 0);
    objects += text(110, 114, 10, 5, 6, false, QStringLiteral("Куда"));
    objects += text(122, 112, 100, 14, 12, true, QStringLiteral("<Field name=\"Adres\"/>"));
    objects += line(122, 119, 100, 0);
    objects += line(122, 126, 100, 0);
    objects += text(125, 130, 50, 3, 4, false, QStringLiteral("Индекс места назначения"));
    objects += text(125, 134, 40, 7, 12, true, QStringLiteral("<Field name=\"IndexPost\"/>"));
    // The index a second time, at 48 pt, in a 90 by 20 mm box.
    objects += text(10, 135, 90, 20, 48, false, QStringLiteral("<Field name=\"IndexPost\"/>"));

    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QTextStream out(&file);
    // The template's layout is a single 229 by 162 mm label, with nx and ny both 1, and the merge
    // reads the csv at the path given.
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<Glabels-document xmlns=\"http://glabels.org/xmlns/3.0/\">\n"
           "<Template brand=\"Bench\" part=\"C5\" size=\"Other\" width=\"229mm\" "
           "height=\"162mm\" description=\"C5\">\n"
           "<Label-rectangle id=\"0\" width=\"229mm\" height=\"162mm\" round=\"0mm\">\n"
           "<Layout nx=\"1\" ny=\"1\" x0=\"0mm\" y0=\"0mm\" dx=\"229mm\" dy=\"162mm\"/>\n"
           "</Label-rectangle>\n</Template>\n<Objects id=\"0\" rotate=\"False\">\n"
        << objects << "</Objects>\n<Merge type=\"Text/Comma/Line1Keys\" src=\"" << csv
        << "\"/>\n</Glabels-document>\n";
    return true;
}

// Reads the 'Pages:' line of pdfinfo's output, and gives -1 when no such line comes, as when
// pdfinfo cannot run.
int pageCount(const QString& pdf)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {pdf});
    info.waitForFinished(-1);
    for (const QByteArray& row : info.readAllStandardOutput().split('\n')) {
        // mid(6) skips the six characters of 'Pages:'.
        if (row.startsWith("Pages:"))
            return row.mid(6).trimmed().toInt();
    }
    return -1;
}

void print(const char* who, const ProcessFigures& f, int envelopes)
{
    std::printf("bench_glabels: %-8s %d C5 envelopes: %6.2f s wall, %6.2f s processor, "
                "peak %6.1f MiB\n",
                who, envelopes, f.wallSeconds, f.processorSeconds, f.peakMiB);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Without the batch tool the comparison is skipped and the run still ends with 0.
    const QString glabels = QStandardPaths::findExecutable(QStringLiteral("glabels-3-batch"));
    if (glabels.isEmpty()) {
        std::printf("bench_glabels: glabels-3-batch is not installed; comparison skipped\n");
        return 0;
    }
    // BENCH_ENVELOPES sets the count whenever it is set; otherwise the count is 1000.
    const int envelopes = qEnvironmentVariableIsSet("BENCH_ENVELOPES")
                              ? qEnvironmentVariableIntValue("BENCH_ENVELOPES")
                              : 1000;
    EnvelopeFixture fixture;
    if (!fixture.isValid()) {
        std::fprintf(stderr, "fixture: %s\n", qPrintable(fixture.error()));
        return 1;
    }
    const QString base = fixture.baseFolder();
    QImage logo(300, 150, QImage::Format_RGB32);
    logo.fill(Qt::darkBlue);
    logo.save(base + QStringLiteral("/logo.bmp"));
    // Two copies of the logo: the bmp is the sender's logo in our fixture, and the png is what the
    // gLabels document refers to.
    logo.save(base + QStringLiteral("/logo.png"));
    fixture.addSender(QStringLiteral("ООО «Ромашка»"), true, QStringLiteral("logo.bmp"));
    fixture.close();
    // The zipcode font is copied into base, the folder both commands run in.
    QFile::copy(QStringLiteral(ZIPCODE_FONT_PATH), base + QStringLiteral("/zipcode.TTF"));
    QString error;
    if (!SampleAddressBook::fill(fixture.databaseFolder(), envelopes, &error, true)) {
        std::fprintf(stderr, "fill: %s\n", qPrintable(error));
        return 1;
    }
    const QString csv = base + QStringLiteral("/recipients.csv");
    const QString document = base + QStringLiteral("/envelopes.glabels");
    // The csv is read back from Klient.DB after the fill, so gLabels merges the rows the fill
    // stored.
    if (!writeRecipientsCsv(fixture.databaseFolder(), csv) ||
        !writeGlabelsDocument(document, csv, base + QStringLiteral("/logo.png"))) {
        std::fprintf(stderr, "could not write gLabels' input\n");
        return 1;
    }

    ProcessFigures ours, theirs;
    const QString ourPdf = base + QStringLiteral("/ours.pdf");
    const QString theirPdf = base + QStringLiteral("/theirs.pdf");
    // Both commands run in base. Ours is started from VOZAZIZ_PATH with --export-envelopes C5 into
    // ourPdf, and gLabels with the document into theirPdf; the || stops before gLabels if ours
    // fails.
    if (!measure(QStringLiteral(VOZAZIZ_PATH),
                 {QStringLiteral("--export-envelopes"), QStringLiteral("C5"),
                  QStringLiteral("--output"), ourPdf},
                 base, &ours) ||
        !measure(glabels, {QStringLiteral("-o"), theirPdf, document}, base, &theirs))
        return 1;
    // A comparison is only fair when both wrote every envelope.
    if (pageCount(ourPdf) != envelopes || pageCount(theirPdf) != envelopes) {
        // pdfinfo runs again here just to report both counts.
        std::fprintf(stderr, "page counts differ from %d: ours %d, gLabels %d\n", envelopes,
                     pageCount(ourPdf), pageCount(theirPdf));
        return 1;
    }
    if (qEnvironmentVariableIsSet("BENCH_KEEP_PDF")) {
        const QString kept = qEnvironmentVariable("BENCH_KEEP_PDF");
        QFile::copy(ourPdf, kept + QStringLiteral(".ours.pdf"));
        QFile::copy(theirPdf, kept + QStringLiteral(".glabels.pdf"));
    }
    print("ours", ours, envelopes);
    print("gLabels", theirs, envelopes);
    const QByteArray what = QByteArray::number(envelopes) + " C5 envelopes, whole process: ";
    // Each ratio is gLabels' figure over ours, so a value above 1 means gLabels needed more; the
    // wall-time goal asks for at least ten times.
    benchFigure(what + "gLabels' wall time over ours", theirs.wallSeconds / ours.wallSeconds, "x",
                ">= 10");
    benchFigure(what + "gLabels' processor time over ours",
                theirs.processorSeconds / ours.processorSeconds, "x", "");
    benchFigure(what + "gLabels' peak memory over ours", theirs.peakMiB / ours.peakMiB, "x", "");
    return 0;
}
