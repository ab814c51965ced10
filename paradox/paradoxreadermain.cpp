// The Paradox reader program: reads one table (.DB, and its .MB) through pxlib and writes
// the outcome to its standard output (ParadoxStream), with bounded memory, processor time and
// files.
#include "paradox/paradoxfilereader.h"
#include "paradox/paradoxstream.h"
#include "platform/readerprocess.h"

#include <QFile>

#include <cstdio>
#include <new>

int main(int argc, char** argv)
{
    ReaderProcess::limitResources();
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s TABLE.DB\n", argc > 0 ? argv[0] : "paradoxreader");
        return 2;
    }
    QByteArray answer;
    try {
        ParadoxTable table;
        QString reason;
        answer =
            ParadoxFileReader::read(QFile::decodeName(argv[1]), ParadoxLimits(), &table, &reason)
                ? ParadoxStream::encode(table)
                : ParadoxStream::encodeRefusal(reason);
    } catch (const std::bad_alloc&) {
        answer = ParadoxStream::encodeRefusal(QStringLiteral("таблица слишком велика для чтения"));
    }
    return ReaderProcess::writeAll(answer) ? 0 : 3;
}
