// Writes the installed C4 envelope template into the given folder.
#include "templates/builtinc4layout.h"
#include "templates/templatewriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    if (QCoreApplication::arguments().size() != 2) {
        err << "usage: maketemplate FOLDER\n";
        return 2;
    }
    const QDir folder(QCoreApplication::arguments().at(1));
    // Creates the folder and any missing parents; an existing folder passes.
    if (!folder.mkpath(QStringLiteral("."))) {
        err << "cannot create " << folder.path() << '\n';
        return 1;
    }
    QSaveFile file(folder.filePath(builtInC4FileName()));
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(TemplateWriter::write(builtInC4Layout())) < 0 || !file.commit()) {
        err << "cannot write " << file.fileName() << ": " << file.errorString() << '\n';
        return 1;
    }
    return 0;
}
