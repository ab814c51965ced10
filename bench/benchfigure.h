#pragma once

#include <QByteArray>

#include <cstdio>

// One line per figure with its goal, besides the benchmark's own text: `make bench` gathers
// them into the table of bench/README.md (see write-readme.sh). goal reads "<= 400" or
// ">= 2000"; an empty goal shows the figure without one.
inline void benchFigure(const QByteArray& what, double value, const char* unit, const char* goal)
{
    std::printf("figure|%s|%.1f|%s|%s\n", what.constData(), value, unit, goal);
    std::fflush(stdout);
}
