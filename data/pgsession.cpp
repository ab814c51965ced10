/*
 * Connects to PostgreSQL through libpq and turns its results and errors into Qt values and
 * DataError exceptions. open() first pings the server, so that one that does not answer is told
 * apart from one that refuses the login; either case is reported through *problem with a null
 * return. PgResult holds one PGresult, cleared through release(), and converts each cell by its
 * column type. PgSession runs bound statements with exec(), multi-statement scripts with script(),
 * a queued statement with send() followed by takeResult(), bulk rows with copyIn(), and LISTEN
 * notifications read through socket() and takeNotices(); failures throw through fail().
 */
#include "data/pgsession.h"

#include "data/dataerror.h"

#include <QByteArray>
#include <QDate>
#include <QList>

#include <libpq-fe.h>

#include <optional>
#include <vector>

namespace {

// libpq's connection keywords and values, kept alive for the call.
class ConnectionParameters
{
public:
    // Any setting but the port may be empty and is then left out; the port's number text is never
    // empty, so it is always passed. The fixed entries ask for UTF-8 and a ten-second connect
    // limit.
    explicit ConnectionParameters(const DatabaseSettings& settings)
    {
        add("host", settings.host);
        add("port", QString::number(settings.port));
        add("dbname", settings.name);
        add("user", settings.user);
        add("sslmode", settings.sslMode);
        add("application_name", QStringLiteral("Marvento"));
        add("client_encoding", QStringLiteral("UTF8"));
        add("connect_timeout", QStringLiteral("10"));
        // libpq reads both arrays up to a null keyword.
        m_keywordPointers.push_back(nullptr);
        m_valuePointers.push_back(nullptr);
    }
    const char* const* keywords() const { return m_keywordPointers.data(); }
    const char* const* values() const { return m_valuePointers.data(); }

private:
    void add(const char* keyword, const QString& value)
    {
        // An empty value leaves libpq's own default (environment, service file).
        if (value.isEmpty())
            return;
        // The value's bytes are kept in m_values so the pointer stays usable after add() returns;
        // the keywords are literals.
        m_values.append(value.toUtf8());
        m_keywordPointers.push_back(keyword);
        m_valuePointers.push_back(m_values.last().constData());
    }
    QList<QByteArray> m_values;
    std::vector<const char*> m_keywordPointers, m_valuePointers;
};

QString describe(const DatabaseSettings& settings)
{
    // Names the database and its place for the messages: name crm, host db and port 5432 give
    // «crm» on db:5432, and an empty host names the local socket instead.
    return QStringLiteral("база «%1» на сервере %2")
        .arg(settings.name, settings.host.isEmpty()
                                ? QStringLiteral("(локальный сокет)")
                                : settings.host + u':' + QString::number(settings.port));
}

// A bound value as the server reads its text (pictures as their bytes).
QByteArray parameterText(const QVariant& value)
{
    // Bytes go as they are, and exec() sends them in binary format; a bool goes as t or f, a date
    // as yyyy-MM-dd, anything else as QVariant's text in UTF-8.
    switch (value.typeId()) {
    case QMetaType::QByteArray:
        return value.toByteArray();
    case QMetaType::Bool:
        return QByteArray(value.toBool() ? "t" : "f");
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate).toUtf8();
    default:
        return value.toString().toUtf8();
    }
}

// One value of a row for COPY's text format: NULL as \N, pictures as escaped hex, and in a
// text the backslash and the characters that end a field or a row escaped.
void appendCopyField(QByteArray& out, const QVariant& value)
{
    // A byte array is never written as \N, even a null one, which becomes an empty bytea.
    const bool bytes = value.typeId() == QMetaType::QByteArray;
    if (value.isNull() && !bytes) {
        out.append("\\N");
        return;
    }
    if (bytes) {
        // COPY turns the doubled backslash into one, so the server reads bytea's hex form: bytes
        // 01 FF are written as \\x01ff and arrive as \x01ff.
        out.append("\\\\x");
        out.append(value.toByteArray().toHex());
        return;
    }
    const QByteArray text = parameterText(value);
    // A text without any of the four characters is appended whole.
    if (!text.contains('\\') && !text.contains('\t') && !text.contains('\n') &&
        !text.contains('\r')) {
        out.append(text);
        return;
    }
    for (const char c : text) {
        switch (c) {
        case '\\':
            out.append("\\\\");
            break;
        case '\t':
            out.append("\\t");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        default:
            out.append(c);
        }
    }
}

} // namespace

int PgResult::rows() const
{
    return PQntuples(m_result.get());
}

int PgResult::columns() const
{
    return PQnfields(m_result.get());
}

QString PgResult::columnName(int column) const
{
    return QString::fromUtf8(PQfname(m_result.get(), column));
}

int PgResult::affected() const
{
    // PQcmdTuples gives an empty text for commands that report no row count, which reads as 0.
    return QByteArray(PQcmdTuples(m_result.get())).toInt();
}

QVariant PgResult::value(int row, int column) const
{
    // Type numbers of the server's built-in types.
    enum : Oid
    {
        kBool = 16,
        kBytea = 17,
        kInt8 = 20,
        kInt2 = 21,
        kInt4 = 23
    };
    // A null of any column type comes back as a null QString.
    if (isNull(row, column))
        return QVariant(QMetaType::fromType<QString>());
    const char* bytes = PQgetvalue(m_result.get(), row, column);
    switch (PQftype(m_result.get(), column)) {
    case kBool:
        return QVariant(bytes[0] == 't');
    case kInt2:
    case kInt4:
    case kInt8:
        // Every integer width comes back as qlonglong.
        return QVariant(qlonglong(QByteArray(bytes).toLongLong()));
    case kBytea: {
        size_t length = 0;
        // Text-format bytea arrives escaped; libpq's unescaped copy is freed once the QByteArray
        // holds its own.
        unsigned char* raw =
            PQunescapeBytea(reinterpret_cast<const unsigned char*>(bytes), &length);
        QByteArray data(reinterpret_cast<const char*>(raw), qsizetype(length));
        PQfreemem(raw);
        return data;
    }
    default:
        // Other types, such as numeric or date, come back as their text.
        return text(row, column);
    }
}

bool PgResult::utf8Text(int row, int column, QByteArrayView* text) const
{
    enum : Oid
    {
        kText = 25,
        kVarchar = 1043
    };
    const Oid type = PQftype(m_result.get(), column);
    // Only text and varchar qualify; the view points into the result's memory and lasts as long as
    // this PgResult.
    if ((type != kText && type != kVarchar) || isNull(row, column))
        return false;
    *text = QByteArrayView(PQgetvalue(m_result.get(), row, column),
                           PQgetlength(m_result.get(), row, column));
    return true;
}

bool PgResult::isNull(int row, int column) const
{
    return PQgetisnull(m_result.get(), row, column) != 0;
}

QString PgResult::text(int row, int column) const
{
    return QString::fromUtf8(PQgetvalue(m_result.get(), row, column),
                             PQgetlength(m_result.get(), row, column));
}

void PgResult::release(pg_result* result)
{
    PQclear(result);
}

std::unique_ptr<PgSession> PgSession::open(const DatabaseSettings& settings, QString* problem)
{
    // libpq gets pointers into parameters, so it must outlive both calls below.
    const ConnectionParameters parameters(settings);
    const QString where = describe(settings);
    // A ping tells a server that does not answer from one that answers and refuses.
    const PGPing ping = PQpingParams(parameters.keywords(), parameters.values(), 0);
    // A server that answers but refuses goes on to the connect, whose error message then says why.
    if (ping == PQPING_NO_RESPONSE || ping == PQPING_NO_ATTEMPT) {
        *problem = QStringLiteral("Сервер базы данных недоступен (%1). Проверьте раздел "
                                  "[database] файла marvento.ini и связь с сервером.")
                       .arg(where);
        return nullptr;
    }
    // expand_dbname is 0, so the database name is taken as a name, never as a connection string.
    PGconn* connection = PQconnectdbParams(parameters.keywords(), parameters.values(), 0);
    if (PQstatus(connection) != CONNECTION_OK) {
        *problem =
            QStringLiteral("Сервер базы данных отказал во входе (%1, пользователь %2): %3")
                .arg(where,
                     settings.user.isEmpty() ? QStringLiteral("по умолчанию") : settings.user,
                     QString::fromUtf8(PQerrorMessage(connection)).trimmed());
        // A failed connection is still allocated and must be finished.
        PQfinish(connection);
        return nullptr;
    }
    // From here the session owns the connection, and its destructor finishes it.
    return std::unique_ptr<PgSession>(new PgSession(connection, where));
}

PgSession::~PgSession()
{
    PQfinish(m_connection);
}

void PgSession::fail(const QString& what) const
{
    // Always throws; the message joins what failed, the place from describe() and libpq's last
    // error.
    throw DataError(
        QStringLiteral("%1 (%2): %3")
            .arg(what, m_where, QString::fromUtf8(PQerrorMessage(m_connection)).trimmed()));
}

PgResult PgSession::exec(const QString& sql, const QVariantList& values)
{
    QList<QByteArray> texts;
    std::vector<const char*> pointers;
    std::vector<int> lengths, formats;
    // Reserved so that appending never reallocates while pointers into earlier texts are
    // collected.
    texts.reserve(values.size());
    for (const QVariant& value : values) {
        const bool bytes = value.typeId() == QMetaType::QByteArray;
        // Nulls go as null pointers; a null byte array is sent as empty bytes instead.
        if (value.isNull() && !bytes) {
            pointers.push_back(nullptr);
            lengths.push_back(0);
            formats.push_back(0);
            continue;
        }
        texts.append(parameterText(value));
        pointers.push_back(texts.last().constData());
        lengths.push_back(int(texts.last().size()));
        // Only bytes use binary format, which needs the length; libpq ignores the lengths of text
        // parameters.
        formats.push_back(bytes ? 1 : 0);
    }
    // With no parameter types the server infers them from the statement; results come in text
    // format, which value() parses.
    PgResult result(PQexecParams(m_connection, sql.toUtf8().constData(), int(pointers.size()),
                                 nullptr, pointers.data(), lengths.data(), formats.data(), 0));
    const ExecStatusType status = PQresultStatus(result.m_result.get());
    // If fail() throws, result is destroyed on the way out and its PGresult cleared.
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        fail(QStringLiteral("Ошибка базы данных"));
    return result;
}

void PgSession::send(const QString& sql)
{
    // Only queues the statement; takeResult() must follow before the connection takes another
    // command.
    if (PQsendQuery(m_connection, sql.toUtf8().constData()) != 1)
        fail(QStringLiteral("Ошибка базы данных"));
}

PgResult PgSession::takeResult()
{
    // The statement's result, then the end of its results.
    std::optional<PgResult> result;
    // PQgetResult returns null once the command is done; results after the first are cleared
    // unread, so only the first one's status is checked.
    while (pg_result* next = PQgetResult(m_connection)) {
        if (result)
            PQclear(next);
        else
            result.emplace(next);
    }
    if (!result)
        fail(QStringLiteral("Ошибка базы данных"));
    const ExecStatusType status = PQresultStatus(result->m_result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        fail(QStringLiteral("Ошибка базы данных"));
    return std::move(*result);
}

void PgSession::copyIn(const QString& sql, const QVariantList& values, int width)
{
    // The data is built in full before COPY starts: with width 3 and six values, fields are joined
    // by tabs and every third one ends a line, giving two rows.
    QByteArray data;
    for (qsizetype i = 0; i < values.size(); ++i) {
        appendCopyField(data, values.at(i));
        data.append((i + 1) % width == 0 ? '\n' : '\t');
    }
    PgResult start(PQexec(m_connection, sql.toUtf8().constData()));
    // The statement must be a COPY ... FROM STDIN; anything else fails here.
    if (PQresultStatus(start.m_result.get()) != PGRES_COPY_IN)
        fail(QStringLiteral("Ошибка базы данных"));
    const bool sent = PQputCopyData(m_connection, data.constData(), int(data.size())) == 1 &&
                      PQputCopyEnd(m_connection, nullptr) == 1;
    // The outcome of the copy, then the end of the command's results.
    bool ok = sent;
    // Results are drained even when sending failed, so the connection is ready for the next
    // command; each is cleared as its PgResult goes out of scope.
    while (pg_result* next = PQgetResult(m_connection)) {
        const PgResult result(next);
        ok = ok && PQresultStatus(next) == PGRES_COMMAND_OK;
    }
    if (!ok)
        fail(QStringLiteral("Ошибка базы данных"));
}

void PgSession::script(const QString& sql)
{
    // PQexec runs several statements separated by semicolons and returns the last one's result.
    PgResult result(PQexec(m_connection, sql.toUtf8().constData()));
    const ExecStatusType status = PQresultStatus(result.m_result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        fail(QStringLiteral("Ошибка базы данных"));
}

bool PgSession::hasTable(const QString& name)
{
    // to_regclass yields null for a missing table, so the text is t or f; the name is resolved as
    // the server resolves names, search path included.
    return !exec(QStringLiteral("SELECT to_regclass($1) IS NOT NULL"), {name})
                .text(0, 0)
                .startsWith(u'f');
}

void PgSession::listen(const QString& channel)
{
    const QByteArray name = channel.toUtf8();
    // LISTEN takes no bound parameter, so the name is quoted to keep its case and any characters
    // it holds.
    char* quoted = PQescapeIdentifier(m_connection, name.constData(), size_t(name.size()));
    if (!quoted)
        fail(QStringLiteral("Ошибка базы данных"));
    const QString sql = QStringLiteral("LISTEN ") + QString::fromUtf8(quoted);
    PQfreemem(quoted);
    script(sql);
}

bool PgSession::inTransaction() const
{
    // Any status but idle counts, a command still running included.
    return PQtransactionStatus(m_connection) != PQTRANS_IDLE;
}

bool PgSession::transactionFailed() const
{
    return PQtransactionStatus(m_connection) == PQTRANS_INERROR;
}

int PgSession::socket() const
{
    // The socket to watch for readability before calling takeNotices().
    return PQsocket(m_connection);
}

QStringList PgSession::takeNotices()
{
    // Reads whatever the server has sent; a lost connection throws.
    if (PQconsumeInput(m_connection) == 0 || PQstatus(m_connection) == CONNECTION_BAD)
        fail(QStringLiteral("Связь с сервером базы данных потеряна"));
    QStringList payloads;
    // Every pending notification is taken, its payload kept and its struct freed.
    while (PGnotify* notice = PQnotifies(m_connection)) {
        payloads.append(QString::fromUtf8(notice->extra));
        PQfreemem(notice);
    }
    return payloads;
}
