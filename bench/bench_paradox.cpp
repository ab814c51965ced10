// Figure for the conversion of an old installation's tables: 100 000 recipients (Paradox,
// Windows-1251, written by pxlib) into a fresh data folder, reader program included.
#include "data/schema.h"
#include "paradox/isolatedparadoxreader.h"
#include "paradox/paradoxconversion.h"
#include "tests/paradox/paradoxfixture.h"
#include "tools/tablemaker.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    IsolatedParadoxReader::setProgram(QStringLiteral(PARADOX_READER));
    constexpr int kRecipients = 100000;
    QTemporaryDir old;
    QTemporaryDir install;
    const QString db = install.filePath(QStringLiteral("db"));
    QList<QVariantList> rows;
    rows.reserve(kRecipients);
    for (int i = 1; i <= kRecipients; ++i) {
        QVariantList row = ParadoxFixture::recipient(
            i, QStringLiteral("ООО «Поставщик № %1»").arg(i),
            QStringLiteral("г. Тверь, ул. Советская, д. %1, кв. %2").arg(i % 200).arg(i % 97));
        row[5] = QStringLiteral("тел. 8 (4822) 55-%1").arg(i % 100);
        rows.append(row);
    }
    QString error;
    if (!ParadoxFixture::write(old.path(), ParadoxFixture::tableOf(Schema::klient(), rows),
                               &error) ||
        !TableMaker::createAll(db, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    rows.clear();

    QElapsedTimer timer;
    timer.start();
    ParadoxConversionReport report;
    if (!ParadoxConversion::convert(old.path(), db, &report, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const qint64 elapsed = timer.elapsed();
    const int converted = report.tables.value(0).rows;
    std::printf("paradox conversion: %d recipients in %lld ms (goal: 100000 in 5000 ms)\n",
                converted, elapsed);
    return converted == kRecipients ? 0 : 1;
}
