/*
 * Runs one statement on whichever engine the constructor chose; a held session means the server,
 * otherwise the file connection. Server statements get numbered placeholders, and their DataError
 * is thrown again with m_what in front. File statements are prepared, bound by position and fail
 * with the driver's text under the same prefix. select copies every result row into a list of
 * values, and exec returns the count of rows changed.
 */
#include "data/enginestatements.h"

#include "data/dataerror.h"
#include "data/pgsession.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

EngineStatements::EngineStatements(const QSqlDatabase& files, const QString& what)
    : m_files(files), m_what(what)
{}

EngineStatements::EngineStatements(std::shared_ptr<PgSession> server, const QString& what)
    : m_server(std::move(server)), m_what(what)
{}

QString EngineStatements::numbered(const QString& sql)
{
    QString result;
    // Room for a few extra characters, since each ? grows by at least one.
    result.reserve(sql.size() + 8);
    int n = 0;
    for (const QChar c : sql) {
        // Each ? takes the next number in order: "a = ? and b = ?" becomes "a = $1 and b = $2".
        if (c == u'?')
            result += u'$' + QString::number(++n);
        else
            result += c;
    }
    return result;
}

PgResult EngineStatements::serverExec(const QString& sql, const QVariantList& values) const
{
    try {
        return m_server->exec(numbered(sql), values);
    } catch (const DataError& e) {
        throw DataError(m_what + QStringLiteral(": ") + e.message());
    }
}

QList<QVariantList> EngineStatements::select(const QString& sql, const QVariantList& values) const
{
    QList<QVariantList> rows;
    if (m_server) {
        const PgResult result = serverExec(sql, values);
        for (int row = 0; row < result.rows(); ++row) {
            QVariantList fields;
            fields.reserve(result.columns());
            for (int column = 0; column < result.columns(); ++column)
                fields.append(result.value(row, column));
            rows.append(fields);
        }
        return rows;
    }
    QSqlQuery query(m_files);
    // Rows are read once in order and copied, so the driver need not keep the rows already read.
    query.setForwardOnly(true);
    query.prepare(sql);
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        throw DataError(m_what + QStringLiteral(": ") + query.lastError().text());
    // The column count is taken once from the result's record, before any row is read.
    const int columns = query.record().count();
    while (query.next()) {
        QVariantList fields;
        fields.reserve(columns);
        for (int column = 0; column < columns; ++column)
            fields.append(query.value(column));
        rows.append(fields);
    }
    return rows;
}

int EngineStatements::exec(const QString& sql, const QVariantList& values) const
{
    if (m_server)
        return serverExec(sql, values).affected();
    QSqlQuery query(m_files);
    query.prepare(sql);
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        throw DataError(m_what + QStringLiteral(": ") + query.lastError().text());
    return query.numRowsAffected();
}
