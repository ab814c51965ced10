// Figures for the spreadsheet import and export: a 10 000-row .xlsx and a 10 000-row
// Windows-1251 .csv into a 10 000-recipient table (duplicate check included), and the export
// of 100 000 recipients.
#include "bench/benchfigure.h"
#include "bench/sampleaddressbook.h"
#include "data/cursor.h"
#include "data/tdm.h"
#include "exchange/recipientexport.h"
#include "exchange/recipientimport.h"
#include "spreadsheet/isolatedsheetreader.h"
#include "spreadsheet/sheetdata.h"
#include "spreadsheet/spreadsheetreader.h"
#include "spreadsheet/xlsxtemplatewriter.h"
#include "tools/tablemaker.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>
#include <sys/resource.h>

namespace {

// One installation in a temporary folder of its own. The tables live under base()/db and are
// removed with the folder when the Install is destroyed.
struct Install
{
    QTemporaryDir dir;
    QString base() const { return dir.path() + QStringLiteral("/system"); }
    // With recipients == 0 the tables are made empty. The && chain stops at the first failing
    // step, whose message is left in error.
    bool make(int recipients, QString* error)
    {
        QDir().mkpath(base() + QStringLiteral("/db"));
        return TableMaker::createAll(base() + QStringLiteral("/db"), error) &&
               (recipients == 0 ||
                SampleAddressBook::fill(base() + QStringLiteral("/db"), recipients, error));
    }
};

// Sheet rows: every tenth repeats a stored recipient (a duplicate), the rest are new.
QList<QStringList> importRows(TDM& dm, int count)
{
    Cursor& k = *dm.Klient();
    QList<QStringList> rows;
    for (int i = 0; i < count; ++i) {
        // Duplicates copy stored rows in the table's current order: i = 0, 10, 20 take rows 0, 1,
        // 2. Once i/10 reaches recordCount, the rest are new; 10 000 rows over 10 000 stored give
        // 1 000 duplicates.
        if (i % 10 == 0 && i / 10 < k.recordCount()) {
            const int p = i / 10;
            rows.append({k.valueAt(p, k.fieldIndex("Name")).toString(),
                         k.valueAt(p, k.fieldIndex("IndexPost")).toString(),
                         k.valueAt(p, k.fieldIndex("Adres")).toString(), "Клиенты", ""});
        } else {
            // i*7 % 800000 binds before the addition, so the index is 100000 + 7i for every i
            // below 10 000. That is six digits without padding: i = 3 gives 100021.
            rows.append(
                {QStringLiteral("ООО «Новый поставщик № %1»").arg(i),
                 QStringLiteral("%1").arg(100000 + i * 7 % 800000, 6, 10, QLatin1Char('0')),
                 QStringLiteral("г. Тверь, ул. Советская, д. %1, кв. %2").arg(i % 200).arg(i % 97),
                 QStringLiteral("Поставщики"), QStringLiteral("тел. 8 (4822) 55-%1").arg(i % 100)});
        }
    }
    return rows;
}

// Maps ASCII, А to я, Ё, ё, № and the two guillemets; any other character becomes '?'. For
// example, А (U+0410) maps to 0xC0 and я (U+044F) to 0xC0 + 0x3F = 0xFF.
QByteArray toWindows1251(const QString& text)
{
    QByteArray bytes;
    // Every character gives exactly one byte, so the reserve is the final size.
    bytes.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80)
            bytes.append(char(u));
        else if (u >= 0x410 && u <= 0x44F)
            bytes.append(char(0xC0 + (u - 0x410)));
        else if (u == 0x401)
            bytes.append('\xA8');
        else if (u == 0x451)
            bytes.append('\xB8');
        else if (u == 0x2116)
            bytes.append('\xB9');
        else if (u == 0xAB)
            bytes.append('\xAB');
        else if (u == 0xBB)
            bytes.append('\xBB');
        else
            bytes.append('?');
    }
    return bytes;
}

double ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// Processor time of this process and of the reader programs it ran and waited for: on a
// machine shared with other work the wall time says more about the neighbours than about us.
// The reader programs' part of it.
double readerCpuMs()
{
    rusage children{};
    getrusage(RUSAGE_CHILDREN, &children);
    const auto ms = [](const timeval& t) {
        return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3;
    };
    return ms(children.ru_utime) + ms(children.ru_stime);
}

double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    // Includes readerCpuMs, so reader programs that have ended are counted along with this
    // process.
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6 + readerCpuMs();
}

// Returns false only when the read fails; the import's own outcome is printed, not checked.
bool importCase(const char* label, const QString& file, Install& install, const char* goal)
{
    TDM dm;
    dm.DataModuleCreate(install.base());
    QElapsedTimer total;
    total.start();
    const double cpuStart = cpuMs();
    const double readerStart = readerCpuMs();
    // As the window imports: rows are stored while the reader program still reads.
    RecipientImport adding(*dm.Klient());
    QElapsedTimer walk;
    // The first argument is ignored, and the walk timer starts when the import signals starting.
    adding.setRows([&walk](int, bool starting) {
        if (starting)
            walk.start();
    });
    SheetData sheet;
    QString error;
    if (!SpreadsheetReader::read(file, &sheet, &error, {}, {}, &adding)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    const double read = ms(total);
    const double readCpu = cpuMs() - cpuStart;
    // If no start was signalled during the read, the import is timed from here.
    if (!walk.isValid())
        walk.start();
    // finish runs after the read and returns the counts of added and skipped rows that are
    // printed.
    const auto result = adding.finish(sheet, file);
    const double walkMs = ms(walk);
    // Processor time since the start, less the read's share.
    const double walkCpu = cpuMs() - cpuStart - readCpu;
    // The import overlaps the read: its time runs from its first row, its processor time
    // only after the read.
    std::printf("%-40s reader cpu %6.1f  read %6.1f ms (cpu %6.1f)  import %6.1f ms (cpu after "
                "read %6.1f)  total %6.1f ms (cpu %6.1f)  added %d, skipped %d, table now %d\n",
                label, readerCpuMs() - readerStart, read, readCpu, walkMs, walkCpu, ms(total),
                cpuMs() - cpuStart, result.added, result.skipped(), dm.Klient()->recordCount());
    // The figure is total wall time: read and import together.
    benchFigure(QByteArray("import of a ") + label + ": read and import", ms(total), "ms", goal);
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The reader program's path comes from the SHEET_READER macro.
    IsolatedSheetReader::setProgram(QStringLiteral(SHEET_READER));
    QString error;
    const QString templatePath = QStringLiteral(EXPORT_TEMPLATE);

    // 10 000 rows into 10 000 recipients, from .xlsx and from Windows-1251 .csv.
    Install xlsxInstall, csvInstall;
    // Two separate installs of the same size, so the .csv import does not meet the rows the .xlsx
    // import added.
    if (!xlsxInstall.make(10000, &error) || !csvInstall.make(10000, &error)) {
        std::fprintf(stderr, "set-up failed: %s\n", qPrintable(error));
        return 1;
    }
    // The rows are built from the .xlsx install's table before anything is imported into it, and
    // this dm is closed when the block ends.
    QList<QStringList> rows;
    {
        TDM dm;
        dm.DataModuleCreate(xlsxInstall.base());
        rows = importRows(dm, 10000);
    }
    QTemporaryDir files;
    const QString xlsx = files.filePath(QStringLiteral("import.xlsx"));
    int next = 0;
    if (!XlsxTemplateWriter::write(
            templatePath, xlsx, 3,
            [&](QStringList* cells) {
                if (next >= rows.size())
                    return false;
                *cells = rows[next++];
                return true;
            },
            &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // Two lines come before the data, a title and the column names, with ';' between cells and
    // CRLF line ends.
    QString csvText =
        QStringLiteral("Список получателей;;;;\r\nПолучатель;Индекс;Адрес;Группа;Примечание\r\n");
    for (const QStringList& row : rows) {
        QStringList quoted;
        // Every cell is quoted, with inner quotes doubled: a"b becomes "a""b".
        for (const QString& cell : row)
            quoted << u'"' + QString(cell).replace(u'"', QStringLiteral("\"\"")) + u'"';
        csvText += quoted.join(u';') + QStringLiteral("\r\n");
    }
    const QString csv = files.filePath(QStringLiteral("import.csv"));
    {
        QFile file(csv);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        // The file is closed when the block ends, before the import opens it.
        file.write(toWindows1251(csvText));
    }
    if (!importCase("10 000-row .xlsx into 10 000", xlsx, xlsxInstall, "<= 400") ||
        !importCase("10 000-row Windows-1251 .csv into 10 000", csv, csvInstall, ""))
        return 1;

    // "import" as the argument: the imports only (for a profiler).
    if (argc > 1 && QByteArray(argv[1]) == "import")
        return 0;

    // Export of 100 000 recipients.
    Install big;
    if (!big.make(100000, &error)) {
        std::fprintf(stderr, "set-up failed: %s\n", qPrintable(error));
        return 1;
    }
    TDM dm;
    dm.DataModuleCreate(big.base());
    const QString out = files.filePath(QStringLiteral("export.xlsx"));
    QElapsedTimer timer;
    timer.start();
    const double cpuStart = cpuMs();
    // A negative count marks failure, with the reason in error.
    const int written = RecipientExport::run(*dm.Klient(), templatePath, out, {}, &error);
    const double exportMs = ms(timer);
    const double exportCpu = cpuMs() - cpuStart;
    if (written < 0) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    // The file size is in decimal MB of 1e6 bytes, while memory is in MiB.
    std::printf("%-38s %7.1f ms  cpu %7.1f ms  (%d rows, %.1f MB file, peak RSS %.0f MiB)\n",
                "export of 100 000 recipients", exportMs, exportCpu, written,
                double(QFileInfo(out).size()) / 1e6, SampleAddressBook::peakResidentMiB());
    benchFigure("export of 100 000 recipients to .xlsx", exportMs, "ms", "");
    return 0;
}
