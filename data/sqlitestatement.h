#pragma once

#include <QString>
#include <QVariant>

#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// One prepared write statement on a SQLite connection, bound and run straight through the
// library: the rows of a bulk walk are written without Qt's per-value binding bookkeeping.
// Values are stored as Qt's SQLite driver stores them (a null value or null text as NULL,
// whole numbers as integers, bytes as a blob, anything else as text).
class SqliteStatement
{
public:
    SqliteStatement(sqlite3* db, const QString& sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    bool isValid() const { return m_statement != nullptr; }
    QString error() const { return m_error; }

    // Binds the values to the parameters in order and runs the statement to its end. The
    // values need only live for the call. False with error() set when it failed.
    bool run(const QVariantList& values);

private:
    bool bind(int parameter, const QVariant& value);
    // A text made for the call, or NULL when there is none to store.
    int bindText(int parameter, bool present, const QString& text);
    // A text of the caller's, as UTF-8.
    int bindString(int parameter, const QString& text);

    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_statement = nullptr;
    QString m_error;
    std::vector<QByteArray> m_utf8; // by parameter
};
