#pragma once

class QString;

// Rules for a file the program writes on the user's or a script's behalf (PDF, workbook):
// it may be created or replace an existing regular file, never anything else. A device, a
// pipe, a socket, a folder or a symbolic link under that name is left alone, and "-" is not
// taken as a file name (scripts mean standard output by it, which the program does not write).
namespace OutputFile {

// False, with a message in Russian naming the file, when the target must not be written.
bool checkTarget(const QString& fileName, QString* error);

} // namespace OutputFile
