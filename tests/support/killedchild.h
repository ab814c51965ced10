#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdio>

#include <unistd.h>

// Durability tests kill a child process with SIGKILL at a point the child chooses: the child
// says a word on its output and waits; the test reads the word and kills it.

// Child side: says the word and is held until killed.
[[noreturn]] inline void sayAndWaitToBeKilled(const char* word)
{
    std::puts(word);
    std::fflush(stdout);
    for (;;)
        ::pause();
}

// Test side: starts the child, reads the first word it says and kills it with SIGKILL, so
// it has no chance to commit, roll back or close anything. Returns the word, or what went
// wrong in brackets.
inline QByteArray wordBeforeKill(const QString& program, const QStringList& arguments)
{
    QProcess child;
    child.start(program, arguments);
    if (!child.waitForStarted())
        return QByteArrayLiteral("[not started]");
    const bool said = child.waitForReadyRead(30000);
    const QByteArray word = child.readAllStandardOutput().trimmed();
    child.kill();
    child.waitForFinished();
    return said ? word : QByteArrayLiteral("[silent: ") + child.readAllStandardError() + ']';
}
