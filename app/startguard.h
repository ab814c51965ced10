#pragma once

class Database;
class DataFolderLock;
class QString;
class QWidget;

// Takes the data folder for this run. When another running program works on it, the user
// is told so and the start ends: two programs storing into one folder would lose rows.
// A folder that cannot hold a lock file (missing, read-only) is no reason to refuse: the
// tables that cannot be opened are reported at the first showing.
bool lockDataFolderOrRefuse(DataFolderLock& lock, QWidget* parent);

// Opens the database the base folder's marvento.ini names: its db folder, or the server of
// its [database] section. A server that is wrongly set, cannot be reached, refuses the login
// or lacks the program's tables is named to the user, and false ends the start before
// anything is touched.
bool openDatabaseOrEnd(const QString& baseFolder, QWidget* parent, Database* database);

// When the data folder holds tables of the old program (Paradox), asks whether to convert
// them and does so. False when the program is to end: the user declined (nothing changed)
// or the conversion failed (nothing changed, the user was told why).
bool convertParadoxOrEnd(const QString& dataFolder, QWidget* parent);
