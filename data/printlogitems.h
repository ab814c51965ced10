#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <memory>

class QSqlQuery;

class Cursor;
class PgSession;

// What the print log's own table does not hold, kept per log row in a table of ours inside
// the log's file ("PrintDaYItem" in PrintDaY.DB): whether the item was registered or
// valuable, the postal identifier it carried, and the addressee exactly as printed. Living in
// the log's file, these rows commit in the same transaction as the log rows they describe: a
// killed program keeps both or neither. On a server the table is made with the others and
// the items go through the log table's own session, in its transaction. Failures throw
// DataError in Russian.
class PrintLogItems
{
public:
    static QString tableName() { return QStringLiteral("PrintDaYItem"); }

    struct Item
    {
        int kodPrintDay = 0;
        bool zakaz = false;
        bool opis = false;
        QString shpi; // empty when the item carried none
        QString name; // the addressee as printed
        QString adres;
        QString indexPost;
    };

    // Adds the table where it is missing (a log file from before it existed), with a trigger
    // that deletes an item together with its log row, in one transaction, and only to a file
    // holding the log table and no table that is not ours; the log's rows are left as they
    // are. Outside any open transaction of the connection.
    static void prepare(const QSqlDatabase& logFile, const QString& fileLabel);
    // The same for a file by path, through a connection of its own.
    static void prepareFile(const QString& path);

    // Writes through the log cursor's own connection: inside the cursor's write batch the
    // items commit or roll back together with its rows.
    explicit PrintLogItems(Cursor& printDay);
    ~PrintLogItems();
    PrintLogItems(const PrintLogItems&) = delete;
    PrintLogItems& operator=(const PrintLogItems&) = delete;
    // prepare() for the cursor's file; call before the batch begins.
    void prepare();
    // A row written again for the same log key replaces the old one: a key freed by a
    // deleted log row and taken again belongs to the new row.
    void write(const Item& item);

private:
    QSqlDatabase m_db;
    std::shared_ptr<PgSession> m_server;
    QString m_label;
    std::unique_ptr<QSqlQuery> m_insert;
};
