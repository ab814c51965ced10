#include "data/sqlitestatement.h"

#include <QByteArray>
#include <QDateTime>
#include <QStringEncoder>

#include <sqlite3.h>

SqliteStatement::SqliteStatement(sqlite3* db, const QString& sql) : m_db(db)
{
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &m_statement, nullptr) !=
        SQLITE_OK) {
        m_error = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(m_statement);
        m_statement = nullptr;
    }
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(m_statement);
}

int SqliteStatement::bindText(int parameter, bool present, const QString& text)
{
    return present ? sqlite3_bind_text16(m_statement, parameter, text.utf16(), int(text.size() * 2),
                                         SQLITE_TRANSIENT)
                   : sqlite3_bind_null(m_statement, parameter);
}

int SqliteStatement::bindString(int parameter, const QString& text)
{
    // The file holds UTF-8: handed UTF-16, SQLite would translate every text itself, a
    // character at a time into memory of its own. Qt's encoder writes into a buffer kept
    // for the parameter (alive until the statement is reset). A text that is not valid
    // UTF-16 (a lone surrogate) goes as before, so that it is stored exactly as Qt's
    // driver stores it.
    if (m_utf8.size() < size_t(parameter))
        m_utf8.resize(size_t(parameter));
    QByteArray& buffer = m_utf8[size_t(parameter - 1)];
    buffer.resize(3 * text.size());
    QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    const char* const end = encoder.appendToBuffer(buffer.data(), text);
    if (encoder.hasError()) {
        // The text lives in the caller's list until the statement has run.
        return sqlite3_bind_text16(m_statement, parameter, text.utf16(), int(text.size() * 2),
                                   SQLITE_STATIC);
    }
    return sqlite3_bind_text(m_statement, parameter, buffer.constData(),
                             int(end - buffer.constData()), SQLITE_STATIC);
}

bool SqliteStatement::bind(int parameter, const QVariant& value)
{
    int result = SQLITE_OK;
    switch (value.typeId()) {
    case QMetaType::UnknownType:
        result = sqlite3_bind_null(m_statement, parameter);
        break;
    case QMetaType::QString: {
        const auto* text = static_cast<const QString*>(value.constData());
        result = text->isNull() ? sqlite3_bind_null(m_statement, parameter)
                                : bindString(parameter, *text);
        break;
    }
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::LongLong:
        result = sqlite3_bind_int64(m_statement, parameter, value.toLongLong());
        break;
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        result = sqlite3_bind_int64(m_statement, parameter, qint64(value.toULongLong()));
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        result = sqlite3_bind_double(m_statement, parameter, value.toDouble());
        break;
    case QMetaType::QByteArray: {
        const auto* bytes = static_cast<const QByteArray*>(value.constData());
        result = bytes->isNull() ? sqlite3_bind_null(m_statement, parameter)
                                 : sqlite3_bind_blob(m_statement, parameter, bytes->constData(),
                                                     int(bytes->size()), SQLITE_STATIC);
        break;
    }
    // Dates and times as the driver writes them; an invalid one is NULL.
    case QMetaType::QDate:
        result =
            bindText(parameter, value.toDate().isValid(), value.toDate().toString(Qt::ISODate));
        break;
    case QMetaType::QTime:
        result =
            bindText(parameter, value.toTime().isValid(), value.toTime().toString(u"hh:mm:ss.zzz"));
        break;
    case QMetaType::QDateTime:
        result = bindText(parameter, value.toDateTime().isValid(),
                          value.toDateTime().toString(Qt::ISODateWithMs));
        break;
    default:
        result = bindText(parameter, !value.isNull(), value.toString());
    }
    if (result != SQLITE_OK)
        m_error = QString::fromUtf8(sqlite3_errstr(result));
    return result == SQLITE_OK;
}

bool SqliteStatement::run(const QVariantList& values)
{
    m_error.clear();
    if (!m_statement) {
        m_error = QStringLiteral("запрос не подготовлен");
        return false;
    }
    bool ok = true;
    int parameter = 1;
    for (const QVariant& value : values) {
        ok = bind(parameter++, value);
        if (!ok)
            break;
    }
    if (ok && sqlite3_step(m_statement) != SQLITE_DONE) {
        m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
        ok = false;
    }
    // Nothing stays bound to the caller's values, and the statement holds no lock.
    sqlite3_reset(m_statement);
    sqlite3_clear_bindings(m_statement);
    return ok;
}
