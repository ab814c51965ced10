// Converts a folder and is killed at the step the test names: `paradoxconversion_child
// READER SOURCE DATA STEP`.
#include "paradox/isolatedparadoxreader.h"
#include "paradox/paradoxconversion.h"
#include "tests/support/killedchild.h"

#include <QCoreApplication>
#include <QFile>

#include <cstring>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 5)
        return 2;
    const QByteArray stop = argv[4];
    IsolatedParadoxReader::setProgram(QFile::decodeName(argv[1]));
    ParadoxConversion::setStepHook([&stop](const char* step) {
        if (stop == step)
            sayAndWaitToBeKilled(step);
    });
    ParadoxConversionReport report;
    QString error;
    if (!ParadoxConversion::convert(QFile::decodeName(argv[2]), QFile::decodeName(argv[3]), &report,
                                    &error))
        return 1;
    sayAndWaitToBeKilled("done");
}
