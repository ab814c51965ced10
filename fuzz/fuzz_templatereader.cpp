// Feeds arbitrary bytes to the template reader. Besides not crashing, a template it
// accepts must survive writing and reading back unchanged.
#include "templates/builtinc4layout.h"
#include "templates/reporttemplate.h"
#include "templates/templatereader.h"
#include "templates/templatewriter.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    ReportTemplate first;
    QString error;
    if (!TemplateReader::read(bytes, &first, &error)) {
        if (error.isEmpty()) {
            std::fputs("refused without a message\n", stderr);
            std::abort();
        }
        return 0;
    }
    // Values are rounded once when written; from then on the file must be stable.
    const QByteArray written = TemplateWriter::write(first);
    ReportTemplate second;
    if (!TemplateReader::read(written, &second, &error)) {
        std::fprintf(stderr, "written template refused: %s\n", qPrintable(error));
        std::abort();
    }
    if (TemplateWriter::write(second) != written) {
        std::fputs("template changed on a second round trip\n", stderr);
        std::abort();
    }
    return 0;
}
