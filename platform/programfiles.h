#pragma once

#include <QString>

// The installation's own files, which no file the program writes for a script may replace:
// everything in the data folder, and the programs, settings, fonts, pictures and templates
// of the base folder. Paths are compared after every link on the way is resolved, so a link
// to one of them, or a path through a linked folder, is recognised too.
class ProgramFiles
{
public:
    explicit ProgramFiles(const QString& baseFolder);

    // True when writing fileName (which need not exist yet) would replace or add to them;
    // then error says so in Russian, naming the file.
    bool claims(const QString& fileName, QString* error) const;

    // Where a write to fileName lands: its folder with every link resolved and, when
    // something is there already (a link included), the file it leads to. Empty when the
    // folder does not exist.
    static QString landingPath(const QString& fileName);

private:
    bool isOwnFile(const QString& landing) const;

    QString m_base;     // canonical base folder
    QString m_database; // canonical data folder
};
