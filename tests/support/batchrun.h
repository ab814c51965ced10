#pragma once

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

// Runs a batch mode's entry point (run(arguments, out, err)) from the base folder, as Start
// would have the program do, and collects what it wrote.
template <typename Run>
BatchResult runBatchIn(const QString& baseFolder, const QStringList& options, Run run)
{
    const QString previous = QDir::currentPath();
    QDir::setCurrent(baseFolder);
    BatchResult result;
    QTextStream out(&result.out);
    QTextStream err(&result.err);
    result.code = run(QStringList{QStringLiteral("Vozaziz")} + options, out, err);
    out.flush();
    err.flush();
    QDir::setCurrent(previous);
    return result;
}
