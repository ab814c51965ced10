#pragma once

#include <QString>

// Where a packaged program keeps each user's data. The package installs the program read-only
// and, beside it, a blank set (empty tables, texts, templates, settings) in the folder "blank";
// every user works in a copy of that set in their own data folder. A program with its db
// folder beside it, or one run from a build folder, has no blank set and is not packaged.
class UserDataFolder
{
public:
    // programFolder: where the running program lies; dataHome: the root of the user's data
    // folders ($XDG_DATA_HOME, by default ~/.local/share).
    UserDataFolder(const QString& programFolder, const QString& dataHome);
    // For the running program and its user; needs the application object.
    static UserDataFolder forThisProgram();

    bool isPackaged() const;
    // <dataHome>/Marvento
    QString path() const;
    // Copies every file of the blank set that path() lacks, making the folders on the way.
    // A file that is there is never replaced: the user's tables outlive every upgrade. On
    // failure error says in Russian what could not be made.
    bool prepare(QString* error) const;

private:
    QString blankFolder() const;

    QString m_programFolder;
    QString m_dataHome;
};
