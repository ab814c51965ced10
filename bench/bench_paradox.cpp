// Figure for the conversion of an old installation's tables: 100 000 recipients (Paradox,
// Windows-1251, written by pxlib) into a fresh data folder, reader program included.
#include "bench/benchfigure.h"
#include "data/schema.h"
#include "paradox/isolatedparadoxreader.h"
#include "paradox/paradoxconversion.h"
#include "tests/paradox/paradoxfixture.h"
#include "tools/tablemaker.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    IsolatedParadoxReader::setProgram(QStringLiteral(PARADOX_READER));
    constexpr int kRecipients = 100000;
    QTemporaryDir install;
    const QString db = install.filePath(QStringLiteral("db"));
    QString error;
    // pxlib takes many minutes to write the old table, so it is written once and kept beside
    // the benchmark for the runs after.
    const QString old =
        QCoreApplication::applicationDirPath() + QStringLiteral("/paradox-%1").arg(kRecipients);
    if (!QFileInfo::exists(old + QStringLiteral("/Klient.DB"))) {
        QTemporaryDir writing(old + QStringLiteral("-writing-XXXXXX"));
        QList<QVariantList> rows;
        rows.reserve(kRecipients);
        for (int i = 1; i <= kRecipients; ++i) {
            QVariantList row = ParadoxFixture::recipient(
                i, QStringLiteral("ООО «Поставщик № %1»").arg(i),
                QStringLiteral("г. Тверь, ул. Советская, д. %1, кв. %2").arg(i % 200).arg(i % 97));
            row[5] = QStringLiteral("тел. 8 (4822) 55-%1").arg(i % 100);
            rows.append(row);
        }
        if (!ParadoxFixture::write(writing.path(), ParadoxFixture::tableOf(Schema::klient(), rows),
                                   &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        // Renamed whole, so that an interrupted run leaves no half-written table to reuse.
        QDir().rmdir(old);
        if (!QDir().rename(writing.path(), old)) {
            std::fprintf(stderr, "cannot keep the written table in %s\n", qPrintable(old));
            return 1;
        }
        writing.setAutoRemove(false);
    }
    if (!TableMaker::createAll(db, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }

    QElapsedTimer timer;
    timer.start();
    ParadoxConversionReport report;
    if (!ParadoxConversion::convert(old, db, &report, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const qint64 elapsed = timer.elapsed();
    const int converted = report.tables.value(0).rows;
    std::printf("paradox conversion: %d recipients in %lld ms (goal: 100000 in 5000 ms)\n",
                converted, elapsed);
    benchFigure("conversion of 100 000 Paradox recipients, reader included", double(elapsed), "ms",
                "<= 5000");
    return converted == kRecipients ? 0 : 1;
}
