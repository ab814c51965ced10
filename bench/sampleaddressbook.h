#pragma once

#include <QString>

// Fills the recipients table of a db folder with realistic Russian names and addresses,
// in one transaction (the set-up of a benchmark, not a path the program takes).
namespace SampleAddressBook {
// marked: every recipient gets its simple-envelope mark.
bool fill(const QString& dbFolder, int count, QString* error, bool marked = false);
// Resident set size and its peak, in MiB, from /proc/self/status.
double residentMiB();
double peakResidentMiB();
// Gives the set-up's freed memory back and starts the peak anew, so that what follows is
// measured without the set-up.
void forgetSetUpMemory();
} // namespace SampleAddressBook
