#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

// Table files as older versions of the program left them, for upgrade tests.
namespace OlderFiles {

// Runs statements on a database file through a connection of its own; false when one fails.
inline bool exec(const QString& path, const QStringList& statements)
{
    const QString name = QStringLiteral("older-file-") + path;
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        ok = db.open();
        QSqlQuery query(db);
        for (const QString& sql : statements)
            ok = ok && query.exec(sql);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// The identifier file before it carried an application id: its two tables and the links
// from log rows to identifiers that were then kept there.
inline QStringList shpiFile()
{
    return {QStringLiteral("CREATE TABLE ShpiRange (Kod INTEGER PRIMARY KEY, First TEXT NOT NULL, "
                           "Count INTEGER NOT NULL CHECK (Count > 0), "
                           "Used INTEGER NOT NULL DEFAULT 0, Added TEXT)"),
            QStringLiteral("CREATE TABLE Shpi (Value TEXT PRIMARY KEY, KodRange INTEGER NOT NULL, "
                           "Issued TEXT NOT NULL, KodKlient INTEGER)"),
            QStringLiteral("CREATE TABLE PrintDaYShpi (KodPrintDaY INTEGER PRIMARY KEY, "
                           "Zakaz INTEGER NOT NULL DEFAULT 0, Opis INTEGER NOT NULL DEFAULT 0, "
                           "Shpi TEXT UNIQUE)")};
}

// One older link row (Shpi empty for none).
inline QString shpiLink(int kodPrintDay, bool zakaz, bool opis, const QString& shpi)
{
    return QStringLiteral("INSERT INTO PrintDaYShpi VALUES (%1, %2, %3, %4)")
        .arg(kodPrintDay)
        .arg(zakaz ? 1 : 0)
        .arg(opis ? 1 : 0)
        .arg(shpi.isEmpty() ? QStringLiteral("NULL") : u'\'' + shpi + u'\'');
}

// The print log file before the items were kept beside its rows.
inline QStringList logFileWithoutItems()
{
    return {QStringLiteral("DROP TABLE PrintDaYItem")};
}

} // namespace OlderFiles
