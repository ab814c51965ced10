#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <memory>

class PgResult;
class PgSession;

// Statements written once, with ? for each bound value, run on whichever engine keeps the
// tables: a connection on the table files, or a session on the server (which numbers its
// placeholders). Failures throw DataError in Russian, `what` saying what was being done.
class EngineStatements
{
public:
    EngineStatements(const QSqlDatabase& files, const QString& what);
    EngineStatements(std::shared_ptr<PgSession> server, const QString& what);

    bool onServer() const { return m_server != nullptr; }
    // Every row of the result, each as its values in column order.
    QList<QVariantList> select(const QString& sql, const QVariantList& values = {}) const;
    // Rows changed.
    int exec(const QString& sql, const QVariantList& values = {}) const;

    // The statement with the server's numbered placeholders ($1, $2 ...); the statements
    // given here hold no ? inside a literal.
    static QString numbered(const QString& sql);

private:
    PgResult serverExec(const QString& sql, const QVariantList& values) const;

    QSqlDatabase m_files;
    std::shared_ptr<PgSession> m_server;
    QString m_what;
};
