#pragma once

#include <QString>

// Reads a small text file of the db folder: by its byte-order mark when it has one,
// otherwise as UTF-8, or as Windows-1251 when it is not UTF-8. False when the file cannot
// be read.
bool readTextFile(const QString& path, QString* text);
