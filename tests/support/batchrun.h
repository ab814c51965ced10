#pragma once

#include "app/batchmodes.h"

#include <QDir>
#include <QString>
#include <QStringList>
#include <QTextStream>

struct BatchResult
{
    int code = -1;
    QString out;
    QString err;
};

// Runs the program's command line (options after the program name) for the installation in
// baseFolder, from that folder as Start would have the program do, and collects what it wrote.
inline BatchResult runBatchIn(const QString& baseFolder, const QStringList& options)
{
    const QString previous = QDir::currentPath();
    QDir::setCurrent(baseFolder);
    BatchResult result;
    QTextStream out(&result.out);
    QTextStream err(&result.err);
    result.code =
        BatchModes::run(QStringList{QStringLiteral("Vozaziz")} + options, baseFolder, out, err);
    out.flush();
    err.flush();
    QDir::setCurrent(previous);
    return result;
}
