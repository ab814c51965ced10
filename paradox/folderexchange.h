#pragma once

#include <QString>

// Puts a folder built beside the data folder in its place in one step, so that a program
// killed at any moment leaves either the old data folder or the new one, whole. The new
// folder is built at stagingPath(); exchange() swaps the two names atomically (Linux's
// renameat2 RENAME_EXCHANGE) and removes the old folder, whose files the new one has kept
// as hard links where they are to be kept.
class FolderExchange
{
public:
    static QString stagingPath(const QString& dataFolder);

    // After an interrupted run: removes a staging folder (half built, or the old folder
    // after the exchange) and, where a file system without the atomic exchange was left
    // between its two renames, puts the data folder back.
    static void clearLeftovers(const QString& dataFolder);

    // False with the reason in Russian when the folders could not be exchanged; the data
    // folder is then as it was.
    static bool exchange(const QString& staging, const QString& dataFolder, QString* error);

    // Places `file` also at `target`: a hard link, or a copy where the file system has none.
    static bool keep(const QString& file, const QString& target);

private:
    static QString setAsidePath(const QString& dataFolder);
};
